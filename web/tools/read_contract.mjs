// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Prints what the build takes from the contract between the page and the programs
// (console/web/host_contract.d.ts), read by TypeScript's own parser: the imports that wait
// (the members of the union WaitingImport) and the options of a program's start (the
// members of the interface ProgramOptions), as {"waiting_imports": [...], "program_options": [...]}
// for console/CMakeLists.txt.
// Usage: node web/tools/read_contract.mjs CONTRACT
import { readFileSync } from "node:fs";
import ts from "typescript";

const [contract] = process.argv.slice(2);
if (!contract) {
  console.error("usage: node web/tools/read_contract.mjs CONTRACT");
  process.exit(2);
}
const source = ts.createSourceFile(contract, readFileSync(contract, "utf8"), ts.ScriptTarget.Latest);
const declaration = (name) => source.statements.find((statement) => statement.name?.text === name);

const waiting = declaration("WaitingImport");
const options = declaration("ProgramOptions");
if (!waiting || !ts.isTypeAliasDeclaration(waiting) || !ts.isUnionTypeNode(waiting.type) || !options || !ts.isInterfaceDeclaration(options)) {
  console.error(`${contract}: no union WaitingImport or interface ProgramOptions to read`);
  process.exit(1);
}
const waitingImports = waiting.type.types.map((member) => {
  if (!ts.isLiteralTypeNode(member) || !ts.isStringLiteral(member.literal)) {
    console.error(`${contract}: WaitingImport has a member that is no import's name`);
    process.exit(1);
  }
  return member.literal.text;
});
const programOptions = options.members.map((member) => member.name.getText(source));
console.log(JSON.stringify({ waiting_imports: waitingImports, program_options: programOptions }));
