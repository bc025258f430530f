// What both halves of the page show: a verdict in plain words, the programs' console text in the
// details below it, the progress of long work.
const PartsetView = (() => {
  // Shows a run's console text in `pre`: standard output as it is, standard error apart, the
  // error text of a refused run marked as its refusal.
  function showPrinted(pre, printed, refused = false) {
    pre.textContent = "";
    for (const line of printed) {
      appendText(pre, line.stream, line.text, refused);
    }
  }

  function appendText(pre, stream, text, refused = false) {
    const span = document.createElement("span");
    span.className = refused && stream === "error" ? "refusal" : stream;
    span.textContent = text;
    pre.appendChild(span);
  }

  // Shows the details (a <details> of consoles) only when one of its consoles holds text.
  function showDetailsWithText(details) {
    details.hidden = ![...details.querySelectorAll("pre")].some((pre) => !pre.hidden && pre.textContent !== "");
  }

  // A verdict: kind "good", "refused", "notice" or "busy"; a headline and sentences below it,
  // each a list of pieces (PartsetWords).
  function showVerdict(element, kind, headline, sentences = []) {
    element.hidden = false;
    element.className = `verdict ${kind}`;
    element.textContent = "";
    PartsetWords.fill(element.appendChild(document.createElement("p")), headline);
    if (sentences.length > 0) {
      element.append(PartsetWords.list(sentences));
    }
  }

  function bytesText(count) {
    return count.toLocaleString("en-US");
  }

  // A progress line (`line` holds a <progress>, a text and a Cancel button) that shows the
  // bytes done so far, as `what` says them ("written", "checked").
  function progressShower(line, what) {
    const bar = line.querySelector("progress");
    const text = line.querySelector(".progress-text");
    return (done, total) => {
      line.hidden = false;
      bar.max = Math.max(total, 1);
      bar.value = done;
      text.textContent = `${bytesText(done)} of ${bytesText(total)} bytes ${what}`;
    };
  }

  function hideProgress(line) {
    line.hidden = true;
    line.querySelector("progress").value = 0;
    line.querySelector(".progress-text").textContent = "";
  }

  // Long work that the Cancel button of the progress line `line` stops: gives its
  // AbortController.
  function cancellable(line) {
    const controller = new AbortController();
    line.querySelector("button").onclick = () => controller.abort();
    return controller;
  }

  // What long work throws when the user cancelled it.
  class Cancelled extends Error {
    constructor() {
      super("cancelled");
    }
  }

  return { Cancelled, showDetailsWithText, showPrinted, appendText, showVerdict, bytesText, progressShower, hideProgress, cancellable };
})();
