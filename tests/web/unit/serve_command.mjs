// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// The server's command as a user starts it, for the servers' tests.
import { spawn } from "node:child_process";
import { once } from "node:events";

const serveScript = new URL("../../../web/server/serve.mjs", import.meta.url).pathname;

// The command's exit code and what it wrote; a server that starts is stopped once it says where it serves.
export async function runServeCommand(args) {
  const child = spawn(process.execPath, [serveScript, ...args], { stdio: ["ignore", "pipe", "pipe"] });
  let stdout = "";
  let stderr = "";
  child.stderr.on("data", (chunk) => (stderr += chunk));
  child.stdout.on("data", (chunk) => {
    stdout += chunk;
    child.kill();
  });
  const [code] = await once(child, "exit");
  return { code, stdout, stderr };
}
