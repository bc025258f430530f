// The page: two halves, the rebuild and the cut, one shown at a time; a drop anywhere on the
// window goes to the half that is shown.
(() => {
  const tabs = [
    { button: document.getElementById("show-join"), section: document.getElementById("join") },
    { button: document.getElementById("show-cut"), section: document.getElementById("cut") },
  ];
  for (const tab of tabs) {
    tab.button.addEventListener("click", () => {
      for (const other of tabs) {
        other.section.hidden = other !== tab;
        other.button.setAttribute("aria-pressed", String(other === tab));
      }
    });
  }
  // A reload starts clean: Firefox would otherwise put back what the fields held.
  for (const field of document.querySelectorAll("input")) {
    field.value = "";
  }
  PartsetIntake.acceptDrops([PartsetJoiner.start(), PartsetCutter.start()]);
  PartsetWriters.removeLeftCopies();
})();
