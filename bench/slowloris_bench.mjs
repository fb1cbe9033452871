// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// What a client feels of a server under a slowloris: for SECONDS, up to 3000
// connections from 127.0.0.2 send a request's first line and then one header
// line every 5 s, each closed one opened again at once, while a client from
// 127.0.0.1 asks for /index.html every 250 ms (5 s at most for each answer).
// Prints the client's answers and failures and its longest time without an
// answer; the floor is the same client with no attack (SECONDS of it first).
// Asserts nothing. Start the server on a loopback port of your own first.
// Usage: node bench/slowloris_bench.mjs URL SECONDS
import { request } from "node:http";
import { connect } from "node:net";
import { setTimeout as sleep } from "node:timers/promises";

const [url, seconds] = [new URL(process.argv[2]), Number(process.argv[3])];
const attackSize = 3000;

function answered() {
  return new Promise((resolve) => {
    const outgoing = request(new URL("/index.html", url), { agent: false, timeout: 5000 }, (response) => {
      response.resume();
      response.on("end", () => resolve(response.statusCode === 200));
    });
    outgoing.on("timeout", () => outgoing.destroy());
    outgoing.on("error", () => resolve(false));
    outgoing.end();
  });
}

async function client() {
  const start = Date.now();
  let [ok, failed, lastAnswer, longestGap] = [0, 0, start, 0];
  while (Date.now() - start < seconds * 1000) {
    if (await answered()) {
      ok += 1;
      longestGap = Math.max(longestGap, Date.now() - lastAnswer);
      lastAnswer = Date.now();
    } else {
      failed += 1;
    }
    await sleep(250);
  }
  longestGap = Math.max(longestGap, Date.now() - lastAnswer);
  return { answered: ok, failed, longestWithoutAnswerS: longestGap / 1000 };
}

const attack = new Set();
let opened = 0;
function fillAttack() {
  while (attack.size < attackSize) {
    const socket = connect({ port: Number(url.port), host: url.hostname, localAddress: "127.0.0.2" });
    opened += 1;
    attack.add(socket);
    socket.on("error", () => {});
    socket.on("close", () => attack.delete(socket));
    socket.write(`GET /index.html HTTP/1.1\r\nHost: ${url.host}\r\n`);
  }
}

console.log(`${url}, ${seconds} s each`);
console.log("no attack (floor):", await client());
const refill = setInterval(fillAttack, 100);
const trickle = setInterval(() => attack.forEach((socket) => socket.write("X-Slow: 1\r\n")), 5000);
fillAttack();
const underAttack = await client();
clearInterval(refill);
clearInterval(trickle);
const held = [...attack].filter((socket) => socket.readyState === "open").length;
console.log(`slowloris of ${attackSize} (${opened} connections opened, ${held} open at its end):`, underAttack);
attack.forEach((socket) => socket.destroy());
