// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Prints, as JSON, the mutants Stryker's own instrumenter makes in the files named on the
// command line (paths from the project root): what scripts/mutate/mutate.py samples from
// before it asks Stryker to run only those.
import { readFileSync } from "node:fs";
import { Instrumenter } from "@stryker-mutator/instrumenter";

const silent = () => {};
const logger = {
  trace: silent, debug: silent, info: silent, warn: silent, error: silent, fatal: silent,
  isTraceEnabled: () => false, isDebugEnabled: () => false, isInfoEnabled: () => false,
  isWarnEnabled: () => false, isErrorEnabled: () => false, isFatalEnabled: () => false,
};
const files = process.argv.slice(2).map((name) => ({ name, content: readFileSync(name, "utf8"), mutate: true }));
const { mutants } = await new Instrumenter(logger).instrument(files, { plugins: null, excludedMutations: [], ignorers: [] });
process.stdout.write(JSON.stringify(mutants.map(({ fileName, location, mutatorName, replacement }) =>
  ({ fileName, location, mutatorName, replacement }))));
