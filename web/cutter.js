// The cut: takes one file and a part size in K, proposes sizes that fit, runs cutpart and writes
// its parts (into a folder the user picks where the browser allows it, else as downloads).
const PartsetCutter = (() => {
  const $ = (id) => document.getElementById(id);
  const state = { values: null, source: null, smallest: 0 };

  // Part sizes people cut for, in K (the header counted in). A 1.44 MB diskette holds 1,457,664
  // bytes of files. A mail carries a part in base64, a third larger, with a line end every 76
  // characters: 700 K for each MB of the limit leaves room for the message itself.
  const COMMON_SIZES = [
    { size: 1420, label: "1420 K, a 1.44 MB diskette" },
    { size: 7000, label: "7000 K, a mail of up to 10 MB" },
    { size: 17500, label: "17500 K, a mail of up to 25 MB" },
  ];

  // Offers the smallest size that fits the file in one set, and the common sizes that fit too.
  function showSizes() {
    const largest = state.values.sizes.largestPartSizeK;
    const choice = $("cut-size-choice");
    choice.textContent = "";
    choice.appendChild(new Option("Common sizes…", ""));
    if (state.smallest > 0) {
      choice.appendChild(new Option(`${state.smallest} K, the smallest that fits one set`, String(state.smallest)));
    }
    const sizes = [...COMMON_SIZES, { size: largest, label: `${largest} K, the largest part` }];
    for (const common of sizes) {
      if (common.size >= state.smallest && state.smallest > 0) {
        choice.appendChild(new Option(common.label, String(common.size)));
      }
    }
    $("cut-size-hint").textContent = `A whole number from 1 to ${largest}.`;
    $("cut-size").value = String(Math.max(state.smallest, state.values.sizes.defaultPartSizeK));
  }

  async function takeFile(taking) {
    const { files } = await taking;
    if (files.length === 0) {
      return;
    }
    const file = files[0].file;
    state.values = await PartsetModule.values();
    state.source = await PartsetModule.describeFile(file.name, file);
    state.smallest = (await PartsetModule.formatCalls()).smallestFileSize(file.size, file.name);
    $("cut-source").textContent = "";
    PartsetWords.fill($("cut-source"), [{ name: file.name }, `: ${PartsetView.bytesText(file.size)} bytes.`]);
    $("cut-settings").hidden = false;
    $("cut-to-folder").hidden = typeof window.showDirectoryPicker !== "function";
    $("cut-transcript").textContent = "";
    $("cut-done").hidden = true;
    PartsetView.hideProgress($("cut-progress-line"));
    showSizes();
  }

  // The part size typed, when it is one the splitter takes as it is: a whole number of K from 1
  // to the largest part size. Else null: a larger value would be read by its low 16 bits and
  // become another size.
  function typedSize() {
    const typed = $("cut-size").value.trim();
    const size = /^[0-9]{1,6}$/.test(typed) ? Number(typed) : 0;
    return size >= 1 && size <= state.values.sizes.largestPartSizeK ? size : null;
  }

  function showDone(kind, pieces) {
    PartsetView.showVerdict($("cut-done"), kind, pieces);
    PartsetView.showDetailsWithText($("cut-details"));
  }

  // What the refusal of a cut at `size` K means, when the module's proposal tells it.
  function refusalWords(size) {
    const name = { name: state.source.name };
    if (state.smallest === 0) {
      return [name, " is too large for one set, even in parts of the largest size: cut it with cutpart."];
    }
    if (size < state.smallest) {
      return [`At ${size} K, `, name, ` needs more parts than a set holds: give a part size of ${state.smallest} K or more.`];
    }
    return ["cutpart refuses to cut ", name, ": what it says is below."];
  }

  // Runs cutpart, then writes its parts with `writer` when it cut the file.
  async function cut(makeWriter) {
    const transcript = $("cut-transcript");
    transcript.textContent = "";
    $("cut-done").hidden = true;
    PartsetView.hideProgress($("cut-progress-line"));
    const size = typedSize();
    if (size === null) {
      showDone("refused", [`The part size must be a whole number of K from 1 to ${state.values.sizes.largestPartSizeK}: `,
        "parts are at most that large."]);
      return;
    }
    const result = await PartsetModule.run("cutpart", ["-filesize", String(size), state.source.name], [state.source]);
    if (result.outcome !== "done") {
      PartsetView.showPrinted(transcript, result.printed, result.outcome === "refused");
      showDone(result.outcome === "notNeeded" ? "notice" : "refused", result.outcome === "notNeeded"
        ? ["Nothing to cut: ", { name: state.source.name }, ` is no larger than one part of ${size} K.`]
        : refusalWords(size));
      return;
    }
    const writer = await makeWriter();
    if (!writer) {
      return;
    }
    await writeParts(result, writer);
  }

  async function writeParts(result, writer) {
    const transcript = $("cut-transcript");
    const line = $("cut-progress-line");
    const show = {
      text: (stream, text) => PartsetView.appendText(transcript, stream, text),
      bytes: PartsetView.progressShower(line, writer.progressWords),
    };
    const controller = PartsetView.cancellable(line);
    try {
      const written = await PartsetWriters.carryOut(result, writer, show, controller.signal);
      const range = [{ name: written[0].name }, " to ", { name: written[written.length - 1].name }];
      showDone(writer.handsToDownloads ? "notice" : "good", writer.handsToDownloads
        ? [`Cut into ${written.length} parts, `, ...range, ": the browser is now saving them into your downloads."]
        : [`Cut into ${written.length} parts, `, ...range, ", written into the folder you picked."]);
    } catch (error) {
      if (error instanceof PartsetView.Cancelled) {
        showDone("notice", ["Cancelled: the parts are not complete. Remove those that were written."]);
      } else {
        PartsetView.appendText(transcript, "error", `Fatal error while writing ${error.fileName}\n`, true);
        showDone("refused", [`The parts are not complete: the browser could not write them (${error.message}).`]);
      }
    }
    PartsetView.hideProgress(line);
  }

  async function folderWriter() {
    try {
      return new PartsetWriters.PickedWriter({ folderHandle: await window.showDirectoryPicker({ mode: "readwrite" }) });
    } catch (error) {
      return null;  // the user closed the picker
    }
  }

  function start() {
    $("cut-file").addEventListener("change", (event) => takeFile(Promise.resolve(PartsetIntake.filesOfPick(event.target))));
    $("cut-size-choice").addEventListener("change", (event) => {
      if (event.target.value !== "") {
        $("cut-size").value = event.target.value;
      }
    });
    $("cut-to-folder").addEventListener("click", () => cut(folderWriter));
    $("cut-download").addEventListener("click", () => cut(async () => PartsetWriters.downloadWriter()));
    return { element: $("cut-drop").closest("section"), take: takeFile };
  }

  return { start };
})();
