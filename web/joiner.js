// The rebuild: takes the dropped part files, finds part 01 by its header, shows what sewpart
// -info reports and whatever sewpart refuses before anything is written, then carries out the
// joiner's run with the writer the user chooses.
const PartsetJoiner = (() => {
  const $ = (id) => document.getElementById(id);
  const state = { inputs: [], checksumLists: [], firstParts: [], plan: null, runId: 0 };

  function byName(a, b) {
    return a.name < b.name ? -1 : a.name > b.name ? 1 : 0;
  }

  function isChecksumList(file) {
    return file.name.toLowerCase().endsWith(state.values.listExtension);
  }

  // Takes the files of a drop or a pick: the parts, and any checksum list among them. The runs
  // see the parts alone: the list is checked apart (PartsetVerifier), since the runs cannot read
  // the parts' data.
  async function takeFiles(files) {
    const runId = ++state.runId;
    state.values = await PartsetModule.values();
    resetResult();
    const parts = files.filter((file) => !isChecksumList(file)).sort(byName);
    state.checksumLists = files.filter(isChecksumList);
    state.inputs = await Promise.all(parts.map((file) => PartsetModule.describeFile(file.name, file)));
    state.firstParts = [];
    for (const input of state.inputs) {
      if ((await PartsetModule.firstPartCount(input.start)) > 0) {
        state.firstParts.push(input);
      }
    }
    if (runId !== state.runId) {
      return;
    }
    showChoice();
    await examine();
  }

  // More than one part 01 among the files: the user picks the set to rebuild.
  function showChoice() {
    const choice = $("join-choice");
    choice.textContent = "";
    for (const first of state.firstParts) {
      choice.appendChild(new Option(first.name, first.name));
    }
    $("join-choice-line").hidden = state.firstParts.length < 2;
  }

  // The name of part 01: the chosen one, else the only one; when no file begins with a first
  // part's header, the first file by name, which the joiner then refuses in its own words.
  function firstPartName() {
    if (state.firstParts.length > 0) {
      return $("join-choice").value || state.firstParts[0].name;
    }
    return state.inputs.length > 0 ? state.inputs[0].name : "";
  }

  function filenameArguments() {
    const name = $("join-filename").value;
    return name === "" ? [] : ["-filename", name];
  }

  function resetResult() {
    state.plan = null;
    $("join-set").hidden = false;
    $("join-verdict").hidden = true;
    $("join-actions").hidden = true;
    $("join-transcript").hidden = true;
    $("join-done").hidden = true;
    $("join-verify").hidden = true;
    PartsetView.hideProgress($("join-progress-line"));
  }

  // Runs sewpart -info for the report, then the rebuild itself up to the point where it would
  // write: the rebuild's own checks (the stored name, the output) refuse before a byte is
  // written, and its steps wait for the user's choice of writer.
  async function examine() {
    resetResult();
    const first = firstPartName();
    const info = await PartsetModule.run("sewpart", ["-info", ...filenameArguments(), first], state.inputs);
    PartsetView.showPrinted($("join-report"), info.printed);
    if (info.outcome !== "done") {
      PartsetView.showVerdict($("join-verdict"), "refused", "The set cannot be rebuilt: " + PartsetView.refusalOf(info.printed));
      return;
    }
    const plan = await PartsetModule.run("sewpart", [...filenameArguments(), first], state.inputs);
    if (plan.outcome !== "done") {
      PartsetView.showVerdict($("join-verdict"), "refused", "The set cannot be rebuilt: " + PartsetView.refusalOf(plan.printed));
      return;
    }
    state.plan = plan;
    const output = plan.outputs[0];
    if (state.checksumLists.length > 0) {
      const lists = await Promise.all(state.checksumLists.map((file) => PartsetModule.describeFile(file.name, file)));
      $("join-verify").hidden = false;
      const checked = await PartsetVerifier.verify([...state.inputs, ...lists], plan.read, first, $("join-checksums"));
      if (!checked.ok) {
        PartsetView.showVerdict($("join-verdict"), "refused", "The set cannot be rebuilt: " + checked.refusal);
        return;
      }
    }
    // Shown only once every check is done, so that a verdict never turns from good to refused.
    PartsetView.showVerdict($("join-verdict"), "good",
      `Every part is in place and every header checks: the set rebuilds ${output.name} (${PartsetView.bytesText(output.size)} bytes).`);
    $("join-save").hidden = typeof window.showSaveFilePicker !== "function";
    $("join-actions").hidden = false;
  }

  // Carries out the rebuild's steps with `writer`, showing the joiner's progress lines and a
  // progress bar.
  async function rebuild(plan, writer) {
    $("join-actions").hidden = true;
    const transcript = $("join-transcript");
    const show = PartsetView.writeShower(transcript, $("join-progress-line"));
    try {
      const written = await PartsetWriters.carryOut(plan, writer, show);
      PartsetView.showVerdict($("join-done"), "good",
        `Rebuilt: ${written[0].name}, ${PartsetView.bytesText(written[0].blob.size)} bytes.`);
    } catch (error) {
      const name = error.fileName || plan.outputs[0].name;
      PartsetView.appendText(transcript, "error", `Fatal error while writing ${name}\n`);
      PartsetView.showVerdict($("join-done"), "refused", `The rebuilt file is not complete (${error.message}).`);
    }
  }

  function download() {
    return rebuild(state.plan, PartsetWriters.downloadWriter());
  }

  // Saves into a file the user picks. The picked file is put beside the parts for a run of its
  // own, so that the joiner refuses it, in its own words, when it is one of the parts or holds
  // one.
  async function saveAs() {
    let handle;
    try {
      handle = await window.showSaveFilePicker({ suggestedName: state.plan.outputs[0].name });
    } catch (error) {
      return;  // the user closed the picker
    }
    const picked = await handle.getFile();
    const samePart = state.inputs.find((input) => input.name === picked.name &&
      input.file.size === picked.size && input.file.lastModified === picked.lastModified);
    const inputs = samePart ? state.inputs
      : [...state.inputs.filter((input) => input.name !== picked.name),
         await PartsetModule.describeFile(picked.name, picked)];
    const plan = await PartsetModule.run("sewpart", ["-filename", handle.name, firstPartName()], inputs);
    if (plan.outcome !== "done") {
      $("join-transcript").hidden = false;
      PartsetView.showPrinted($("join-transcript"), plan.printed);
      PartsetView.showVerdict($("join-done"), "refused", "Nothing was written: " + PartsetView.refusalOf(plan.printed));
      return;
    }
    await rebuild(plan, new PartsetWriters.PickedWriter({ fileHandle: handle }));
  }

  // Runs `step`, and shows what went wrong when a file could not be read (it was moved or
  // removed since it was picked) or the page itself failed.
  async function shownIfItFails(step) {
    try {
      await step();
    } catch (error) {
      PartsetView.showVerdict($("join-verdict"), "refused", `The page could not go on: ${error.message}`);
    }
  }

  function start() {
    const take = (files) => shownIfItFails(() => takeFiles(files));
    PartsetView.acceptDrops($("join-drop"), take);
    for (const id of ["join-files", "join-folder"]) {
      $(id).addEventListener("change", (event) => take([...event.target.files]));
    }
    $("join-choice").addEventListener("change", () => shownIfItFails(examine));
    $("join-filename").addEventListener("change", () => shownIfItFails(examine));
    $("join-download").addEventListener("click", download);
    $("join-save").addEventListener("click", saveAs);
  }

  return { start };
})();
