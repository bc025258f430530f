// What both halves of the page show: the programs' console text, a verdict, the progress of a
// write; and how dropped or picked files (a folder's included) become a list of Files.
const PartsetView = (() => {
  // Every refusal of the programs begins so (and only a refusal does).
  const REFUSAL_START = "Fatal error";

  // Shows a run's console text in `pre`: standard output as it is, standard error apart, and a
  // refusal marked as one.
  function showPrinted(pre, printed) {
    pre.textContent = "";
    for (const line of printed) {
      appendText(pre, line.stream, line.text);
    }
  }

  function appendText(pre, stream, text) {
    const span = document.createElement("span");
    span.className = text.startsWith(REFUSAL_START) ? "refusal" : stream;
    span.textContent = text;
    pre.appendChild(span);
  }

  // The run's refusal, the text of its standard error that begins as one; empty when none.
  function refusalOf(printed) {
    return printed.filter((line) => line.text.startsWith(REFUSAL_START)).map((line) => line.text).join("");
  }

  // A sentence under a result: kind "good", "refused" or "notice".
  function showVerdict(element, kind, text) {
    element.hidden = false;
    element.className = `verdict ${kind}`;
    element.textContent = text;
  }

  function bytesText(count) {
    return count.toLocaleString("en-US");
  }

  // A progress line (`line` holds a <progress> and a text) that shows the bytes written so far.
  function progressShower(line) {
    const bar = line.querySelector("progress");
    const text = line.querySelector("span");
    return (done, total) => {
      line.hidden = false;
      bar.max = Math.max(total, 1);
      bar.value = done;
      text.textContent = `${bytesText(done)} of ${bytesText(total)} bytes written`;
    };
  }

  // What a write shows as it goes: the run's console text in `pre`, the bytes in `line`.
  function writeShower(pre, line) {
    pre.textContent = "";
    pre.hidden = false;
    return { text: (stream, text) => appendText(pre, stream, text), bytes: progressShower(line) };
  }

  function hideProgress(line) {
    line.hidden = true;
    line.querySelector("progress").value = 0;
    line.querySelector("span").textContent = "";
  }

  // Every File of a folder entry, in its subfolders too.
  async function filesOfEntry(entry) {
    if (entry.isFile) {
      return [await new Promise((resolve, reject) => entry.file(resolve, reject))];
    }
    const reader = entry.createReader();
    const files = [];
    for (;;) {
      const batch = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (batch.length === 0) {
        return files;
      }
      for (const child of batch) {
        files.push(...(await filesOfEntry(child)));
      }
    }
  }

  // The Files of a drop: the dropped files, and every file of a dropped folder.
  async function filesOfDrop(dataTransfer) {
    const entries = [...(dataTransfer.items || [])]
      .filter((item) => item.kind === "file")
      .map((item) => (item.webkitGetAsEntry ? item.webkitGetAsEntry() : null));
    if (entries.length > 0 && entries.every((entry) => entry)) {
      const lists = [];
      for (const entry of entries) {
        lists.push(...(await filesOfEntry(entry)));
      }
      return lists;
    }
    return [...dataTransfer.files];
  }

  // Makes `zone` take dropped files, handing them to `take`.
  function acceptDrops(zone, take) {
    zone.addEventListener("dragover", (event) => {
      event.preventDefault();
      zone.classList.add("over");
    });
    zone.addEventListener("dragleave", () => zone.classList.remove("over"));
    zone.addEventListener("drop", async (event) => {
      event.preventDefault();
      zone.classList.remove("over");
      take(await filesOfDrop(event.dataTransfer));
    });
  }

  return { showPrinted, appendText, refusalOf, showVerdict, bytesText, progressShower, writeShower, hideProgress, acceptDrops };
})();
