// The page: two halves, the rebuild and the cut, one shown at a time.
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
  PartsetJoiner.start();
  PartsetCutter.start();
})();
