// SPDX-FileCopyrightText: 2026 TUPERALOMINA developers
// SPDX-License-Identifier: MIT
// Registers the service worker that keeps the site's copy for play without a
// network (service_worker.js): once, and after the frame that shows what the
// program waits for, so that fetching the whole site does not compete with
// what the first question needs. The page's content policy asks for Trusted
// Types: the worker's address passes through a policy that lets only it by.
const workerUrl = "service_worker.js";
let asked = false;

function trustedWorkerUrl() {
  const policy = window.trustedTypes?.createPolicy("service-worker", {
    createScriptURL: (url) => {
      if (url !== workerUrl) {
        throw new TypeError(`${url} is not the site's service worker`);
      }
      return url;
    },
  });
  return policy ? policy.createScriptURL(workerUrl) : workerUrl;
}

async function register() {
  if (!navigator.serviceWorker) {
    throw new Error("this browser offers no service worker to this page");
  }
  await navigator.serviceWorker.register(trustedWorkerUrl());
}

// Called each time the program waits for the user; only the first call acts.
export function keepOfflineCopy() {
  if (asked) {
    return;
  }
  asked = true;
  // The second frame's callback runs once the first has painted.
  requestAnimationFrame(() =>
    requestAnimationFrame(() =>
      register().catch((error) => console.warn(`No copy of the site is kept for use offline: ${error}`)),
    ),
  );
}
