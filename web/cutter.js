// The cut: takes one file and a part size in K, proposes sizes that fit, runs cutpart and writes
// its parts (into a folder the user picks where the browser allows it, else as downloads).
const PartsetCutter = (() => {
  const $ = (id) => document.getElementById(id);
  const state = { source: null, smallest: 0 };

  // Part sizes people cut for, in K. Every part size fits a FAT32 disk, which takes files up to
  // 4 GiB; a mail attachment grows by a third on its way, so the parts stay below its limit.
  const COMMON_SIZES = [
    { size: 1440, label: "1440 K, a 1.44 MB floppy disk" },
    { size: 7168, label: "7168 K, a mail attachment of up to 10 MB" },
    { size: 18432, label: "18432 K, a mail attachment of up to 25 MB" },
    { size: 32767, label: "32767 K, the largest part" },
  ];

  // Offers the smallest size that fits the file in 99 parts, and the common sizes that fit too.
  function showSizes() {
    const choice = $("cut-size-choice");
    choice.textContent = "";
    choice.appendChild(new Option("Common sizes…", ""));
    if (state.smallest > 0) {
      choice.appendChild(new Option(`${state.smallest} K, the smallest that fits 99 parts`, String(state.smallest)));
    }
    for (const common of COMMON_SIZES) {
      if (common.size >= state.smallest && state.smallest > 0) {
        choice.appendChild(new Option(common.label, String(common.size)));
      }
    }
    $("cut-size").value = String(state.smallest > 12 ? state.smallest : 12);
  }

  async function takeFile(files) {
    if (files.length === 0) {
      return;
    }
    const file = files[0];
    state.source = await PartsetModule.describeFile(file.name, file);
    state.smallest = await PartsetModule.smallestFileSize(file.size, file.name);
    $("cut-source").textContent = `${file.name}: ${PartsetView.bytesText(file.size)} bytes.`;
    $("cut-settings").hidden = false;
    $("cut-to-folder").hidden = typeof window.showDirectoryPicker !== "function";
    $("cut-transcript").hidden = true;
    $("cut-done").hidden = true;
    PartsetView.hideProgress($("cut-progress-line"));
    showSizes();
  }

  // Runs cutpart, then writes its parts with `writer` when it cut the file.
  async function cut(writer) {
    const transcript = $("cut-transcript");
    transcript.textContent = "";
    transcript.hidden = false;
    $("cut-done").hidden = true;
    PartsetView.hideProgress($("cut-progress-line"));
    const result = await PartsetModule.run("cutpart", ["-filesize", $("cut-size").value, state.source.name], [state.source]);
    if (result.outcome !== "done") {
      PartsetView.showPrinted(transcript, result.printed);
      const refused = result.outcome !== "notNeeded";
      PartsetView.showVerdict($("cut-done"), refused ? "refused" : "notice", refused
        ? "Nothing was written: " + PartsetView.refusalOf(result.printed)
        : "Nothing to cut: the file is no larger than one part.");
      return null;
    }
    const show = PartsetView.writeShower(transcript, $("cut-progress-line"));
    try {
      const written = await PartsetWriters.carryOut(result, writer, show);
      PartsetView.showVerdict($("cut-done"), "good",
        `Cut into ${written.length} parts, ${written[0].name} to ${written[written.length - 1].name}.`);
      return written;
    } catch (error) {
      PartsetView.appendText(transcript, "error", `Fatal error while writing ${error.fileName}\n`);
      PartsetView.showVerdict($("cut-done"), "refused", `The parts are not complete (${error.message}).`);
      return null;
    }
  }

  async function cutToFolder() {
    let folderHandle;
    try {
      folderHandle = await window.showDirectoryPicker({ mode: "readwrite" });
    } catch (error) {
      return;  // the user closed the picker
    }
    await cut(new PartsetWriters.PickedWriter({ folderHandle }));
  }

  function start() {
    PartsetView.acceptDrops($("cut-drop"), takeFile);
    $("cut-file").addEventListener("change", (event) => takeFile([...event.target.files]));
    $("cut-size-choice").addEventListener("change", (event) => {
      if (event.target.value !== "") {
        $("cut-size").value = event.target.value;
      }
    });
    $("cut-to-folder").addEventListener("click", cutToFolder);
    $("cut-download").addEventListener("click", () => cut(PartsetWriters.downloadWriter()));
  }

  return { start };
})();
