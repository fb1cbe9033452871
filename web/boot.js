// Runs before the page's modules: keeps the keys pressed until app.js takes
// them, and says what to do where modules cannot load at all (from file://).
window.keysBeforeStart = [];
addEventListener("keydown", function (event) {
  if (window.keysBeforeStart && !event.ctrlKey && !event.altKey && !event.metaKey) {
    window.keysBeforeStart.push(event.key);
  }
}, true);

if (location.protocol === "file:") {
  addEventListener("DOMContentLoaded", function () {
    var status = document.getElementById("status");
    status.classList.add("problem");
    status.textContent = "Selain ei aja ohjelmia tiedostosta: jaa kansio palvelimella. " +
      "The browser does not run the programs from a file: serve this folder, " +
      "for example with `python3 -m http.server` in it, or `make serve` in the source tree, " +
      "and open the address it prints.";
  });
}
