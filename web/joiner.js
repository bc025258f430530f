// The rebuild: takes the dropped or picked files, finds the sets among them (part 01 by its
// header, the parts in its folder), judges every part, and says in plain words what is wrong
// and what to do, with sewpart's own report and refusal in the details; checks the parts
// against the set's checksum list; then carries out the joiner's run with the writer the user
// chooses.
const PartsetJoiner = (() => {
  const $ = (id) => document.getElementById(id);
  const state = {
    values: null,
    described: [],
    sets: [],
    notParts: [],
    intakeNotes: [],
    anyPartHeader: false,
    set: null,
    surveyed: null,
    repair: null,
    plan: null,
    inputs: [],
    generation: 0,
    checking: null,
  };

  function isChecksumList(name) {
    return name.toLowerCase().endsWith(state.values.listExtension);
  }

  // A checksum list or a recovery file: files of a set that are no parts.
  function isBesideParts(name) {
    return isChecksumList(name) || PartsetModule.isRecoveryFileName(state.values, name);
  }

  // A new piece of work on the files: whatever work on them is under way stops giving results.
  function newGeneration() {
    state.generation += 1;
    if (state.checking) {
      state.checking.abort();
      state.checking = null;
    }
    return state.generation;
  }

  // Takes the files of a drop or a pick (a promise of PartsetIntake's { files, unread }).
  async function takeFiles(taking) {
    const generation = newGeneration();
    state.values = await PartsetModule.values();
    resetResult();
    PartsetView.showVerdict($("join-verdict"), "busy", ["Reading the files…"]);
    const { files, unread } = await taking;
    const { described, unreadable } = await PartsetSets.describeAll(files);
    const found = await PartsetSets.findSets(described, isBesideParts);
    if (generation !== state.generation) {
      return;
    }
    state.described = described;
    state.sets = found.sets;
    state.notParts = found.notParts;
    state.anyPartHeader = described.length > found.notParts.length;
    state.intakeNotes = [
      ...unread.map((item) => PartsetWords.unreadFolder(item.path)),
      ...unreadable.map((path) => PartsetWords.unreadableFile(path)),
    ];
    $("join-filename").value = "";
    showChoice();
    await examine();
  }

  // More than one part 01 among the files: the user picks the set to rebuild, each shown with
  // the folder it comes from.
  function showChoice() {
    const choice = $("join-choice");
    choice.textContent = "";
    state.sets.forEach((set, index) => choice.appendChild(new Option(PartsetWords.setLabel(set), String(index))));
    $("join-choice-line").hidden = state.sets.length < 2;
  }

  function chosenSet() {
    return state.sets[Number($("join-choice").value) || 0] || null;
  }

  function filenameArguments() {
    const name = $("join-filename").value;
    return name === "" ? [] : ["-filename", name];
  }

  function resetResult() {
    state.plan = null;
    $("join-set").hidden = false;
    for (const id of ["join-verdict", "join-actions", "join-transcript", "join-done", "join-checksums"]) {
      $(id).hidden = true;
    }
    $("join-report").textContent = "";
    $("join-details").hidden = true;
    PartsetView.hideProgress($("join-check-line"));
    PartsetView.hideProgress($("join-progress-line"));
  }

  // The sentences of the files left out: the notes of the intake, and the files of the chosen
  // set's folder (or all, when there is no set) that are no part files, the first few by name.
  function leftOutNotes(set) {
    const leftOut = state.notParts.filter((input) => set === null || input.folder === set.folder);
    const named = leftOut.length > 5 ? leftOut.slice(0, 3) : leftOut;
    const notes = named.map((input) =>
      (set === null ? PartsetWords.notAPartFile(input) : PartsetWords.notAPartFileLeftOut(input)));
    if (named.length < leftOut.length) {
      notes.push(PartsetWords.moreNotPartFiles(leftOut.length - named.length));
    }
    return [...state.intakeNotes, ...notes];
  }

  function refuse(headline, sentences) {
    PartsetView.showVerdict($("join-verdict"), "refused", headline, sentences);
    PartsetView.showDetailsWithText($("join-details"));
  }

  // Judges the chosen set and shows what the user can do: every problem in plain words, the
  // joiner's report and refusal in the details; for a good set, the check against its list and
  // then the rebuild on offer. Work started before a newer one gives no result.
  async function examine() {
    const generation = newGeneration();
    resetResult();
    const set = chosenSet();
    if (!set) {
      await showNoSet(generation);
      return;
    }
    PartsetView.showVerdict($("join-verdict"), "busy", ["Checking the set…"]);
    const repair = await repairFromRecoveryFiles(set, generation);
    if (repair === null) {
      return;
    }
    const repaired = repair.rebuilt.length > 0 ? await PartsetRepairer.repairedSet(set, repair.rebuilt) : set;
    const surveyed = await PartsetSets.survey(repaired);
    const inputs = PartsetSets.runInputs(repaired, surveyed);
    const info = withRepairPrinted(repair, "info",
      await PartsetModule.run("sewpart", ["-info", ...filenameArguments(), set.first.name], inputs));
    const plan = info.outcome === "done" ? withRepairPrinted(repair, "join",
      await PartsetModule.run("sewpart", [...filenameArguments(), set.first.name], inputs)) : null;
    if (generation !== state.generation) {
      return;
    }
    Object.assign(state, { set: repaired, surveyed, inputs, repair });
    showReport(info, plan);
    const words = { firstSize: set.first.file.size, listName: "" };
    const problems = surveyed.problems.map((problem) => PartsetWords.problemSentence(problem, words));
    if (problems.length > 0 || info.outcome !== "done" || plan.outcome !== "done") {
      const told = problems.length > 0 ? problems : [await refusalWords(set)];
      if (generation !== state.generation) {
        return;
      }
      refuse(cannotBeRebuilt(set, surveyed), [...told, ...PartsetWords.repairNotes(repair), ...leftOutNotes(set)]);
      return;
    }
    state.plan = plan;
    const checked = await checkAgainstList(set, surveyed, generation);
    if (checked === null || generation !== state.generation) {
      return;
    }
    offerRebuild(repaired, plan, surveyed, checked);
  }

  // The repair of the set from its recovery files, when they stand beside part 01: the parts
  // and the recovery files are checked, with progress and a Cancel, and the lost parts rebuilt.
  // Gives what the repair came to (PartsetRepairer.repair; no recovery files: nothing to
  // repair), or null when the set is refused or the check was cancelled (which the page then
  // says). A set whose files the page cannot tell apart is left to the survey's refusal.
  async function repairFromRecoveryFiles(set, generation) {
    const nothing = {
      verdict: "nothingToRepair", findings: { lost: [], usable: [], otherSet: [] }, damaged: [], infoPrinted: [],
      infoEnds: false, joinPrinted: [], rebuilt: [],
    };
    const recoveryFiles = await PartsetRepairer.recoveryFilesOf(set);
    const unclear = (await PartsetSets.survey(set)).problems.some((problem) =>
      problem.kind === "twoOfOneName" || problem.kind === "partUnderOtherName");
    if (recoveryFiles.length === 0 || unclear) {
      return nothing;
    }
    const repair = await withCheckProgress(generation, "Checking every part and the recovery files…",
      "The check of the parts and the recovery files was cancelled: drop or pick the files again to check them.",
      (progress, signal) => PartsetRepairer.repair(set, recoveryFiles, $("join-filename").value, progress, signal));
    if (repair === null || repair.verdict === "nothingToRepair" || repair.verdict === "rebuilt") {
      return repair;
    }
    state.set = set;
    PartsetView.showPrinted($("join-report"), repair.infoPrinted, true);
    const surveyed = { storedName: (await PartsetModule.formatCalls()).shownStoredName(set.first.start) };
    refuse(cannotBeRebuilt(set, surveyed), PartsetWords.repairRefusal(repair));
    return null;
  }

  // `run` with what the joiner prints of the repair before it (`as` "info": sewpart -info, which
  // stops after it when the set is repaired; "join": the join).
  function withRepairPrinted(repair, as, run) {
    if (as === "info" && repair.infoEnds) {
      return { ...run, printed: repair.infoPrinted };
    }
    const printed = as === "info" ? repair.infoPrinted : repair.joinPrinted;
    return { ...run, printed: [...printed, ...run.printed], steps: [...printed, ...run.steps] };
  }

  // No file begins as a part 01: says so, with the joiner's words on the first file.
  async function showNoSet(generation) {
    const first = state.described.find((input) => !isBesideParts(input.name));
    const info = first ? await PartsetModule.run("sewpart", ["-info", first.name], [first]) : null;
    if (generation !== state.generation) {
      return;
    }
    if (info) {
      PartsetView.showPrinted($("join-report"), info.printed, true);
    }
    refuse(["There is no set to rebuild among these files."],
      [PartsetWords.noFirstPart(state.anyPartHeader), ...leftOutNotes(null)]);
  }

  // The headline of a set that cannot be rebuilt: the file it rebuilds, when part 01 tells it.
  function cannotBeRebuilt(set, surveyed) {
    const what = surveyed.storedName === "" ? ["The set of ", { name: set.first.name }]
      : [{ name: surveyed.storedName }];
    const where = set.folder === "" ? [] : [" in ", { name: set.folder }];
    return [...what, ...where, " cannot be rebuilt yet:"];
  }

  // Shows the joiner's report (-info) and the rebuild's refusal, each once, in the details.
  // When the page checks a checksum list itself, the report's line that says no list was
  // found (the report runs without the list, since the parts' data never pass through the
  // module) is left out: the checks below tell what was checked. The report of a set that the
  // recovery files repair is the repair's own, which read the list: it is shown whole.
  function showReport(info, plan) {
    const refusal = plan && plan.outcome !== "done" ? plan.printed.filter((line) => line.stream === "error") : [];
    const lists = state.repair.infoEnds ? []
      : PartsetSets.checksumLists(state.set, isChecksumList).map((input) => input.name);
    const printed = info.printed.filter((line) => line.stream !== "output" ||
      !lists.some((name) => line.text.includes(name)));
    PartsetView.showPrinted($("join-report"), [...printed, ...refusal], info.outcome !== "done" || refusal.length > 0);
  }

  // The words for a refusal of the joiner that no part's judgement explains: a stored name that
  // cannot be a file's name, a typed name that is a part's, or else the joiner's words below.
  async function refusalWords(set) {
    const typed = $("join-filename").value;
    if (typed !== "" && state.inputs.some((input) => input.name === typed)) {
      return PartsetWords.typedNameIsAPart(typed);
    }
    const calls = await PartsetModule.formatCalls();
    if (typed === "" && !calls.storedNameIsPlain(set.first.start)) {
      return PartsetWords.storedNameRefused(calls.shownStoredName(set.first.start));
    }
    return PartsetWords.refusedOtherwise();
  }

  // Checks the parts against the set's checksum list, when one stands beside part 01, with its
  // progress and a Cancel. Gives { listName } ("" when there is none), or null when the set is
  // refused or the check was cancelled (which the page then says).
  async function checkAgainstList(set, surveyed, generation) {
    const lists = PartsetSets.checksumLists(set, isChecksumList);
    if (lists.length === 0) {
      return { listName: "" };
    }
    const inputs = [...state.inputs, ...lists];
    const result = await withCheckProgress(generation, "Checking every part against the checksum list…",
      "The check against the checksum list was cancelled: drop or pick the files again to check them.",
      (progress, signal) => PartsetVerifier.verify(inputs, set.first.name, surveyed.parts, progress, signal));
    return result === null ? null : judgedChecksums(set, result);
  }

  // Runs `work(progress, signal)` with a progress bar and a Cancel, saying `busyWords` meanwhile.
  // Gives its result, or null when it was cancelled (then says `cancelledWords`) or a newer
  // piece of work began.
  async function withCheckProgress(generation, busyWords, cancelledWords, work) {
    const controller = PartsetView.cancellable($("join-check-line"));
    state.checking = controller;
    const progress = PartsetView.progressShower($("join-check-line"), "checked");
    PartsetView.showVerdict($("join-verdict"), "busy", [busyWords]);
    let result;
    try {
      result = await work(progress, controller.signal);
    } catch (error) {
      if (!(error instanceof PartsetView.Cancelled)) {
        throw error;
      }
      if (generation === state.generation) {
        PartsetView.hideProgress($("join-check-line"));
        PartsetView.showVerdict($("join-verdict"), "notice", [cancelledWords]);
      }
      return null;
    }
    if (generation !== state.generation) {
      return null;
    }
    PartsetView.hideProgress($("join-check-line"));
    state.checking = null;
    return result;
  }

  // Shows what the check against the list found, in plain words and in the joiner's. Gives
  // { listName } when every part matches (or no list is the set's), else null.
  function judgedChecksums(set, result) {
    const pre = $("join-checksums");
    pre.hidden = false;
    const listName = result.listName;
    if (result.list === "noList") {
      pre.hidden = true;
      return { listName: "" };
    }
    if (result.list === "listRefused") {
      PartsetView.showPrinted(pre, result.printed, true);
      refuse(cannotBeRebuilt(set, state.surveyed), [PartsetWords.listRefused(listName)]);
      return null;
    }
    pre.textContent = "";
    const words = { firstSize: set.first.file.size, listName };
    const bad = [];
    for (const part of result.parts) {
      if (part.verdict === "matches") {
        PartsetView.appendText(pre, "output", `${part.name}: checksum matches\n`);
      } else {
        part.printed.forEach((line) => PartsetView.appendText(pre, line.stream, line.text, true));
        bad.push(PartsetWords.problemSentence({ kind: part.verdict, name: part.name, input: null }, words));
      }
    }
    if (bad.length > 0) {
      refuse(cannotBeRebuilt(set, state.surveyed), bad);
      return null;
    }
    return { listName };
  }

  function offerRebuild(set, plan, surveyed, checked) {
    const output = plan.outputs[0];
    const listCheck = checked.listName === "" ? [] : [", and every part matches the checksum list ", { name: checked.listName }];
    const where = set.folder === "" ? [] : [" in ", { name: set.folder }];
    const rebuiltCount = state.repair.rebuilt.length;
    const rebuiltWords = rebuiltCount === 0 ? "" : ` (${PartsetWords.number(rebuiltCount)} rebuilt from the recovery files)`;
    PartsetView.showVerdict($("join-verdict"), "good", [
      `All ${surveyed.count} parts are in place${rebuiltWords} and every header checks`, ...listCheck, ": the set",
      ...where, " rebuilds ", { name: output.name }, ` (${PartsetView.bytesText(output.size)} bytes).`,
    ], [...PartsetWords.repairNotes(state.repair), ...leftOutNotes(set)]);
    $("join-save").hidden = typeof window.showSaveFilePicker !== "function";
    $("join-actions").hidden = false;
    PartsetView.showDetailsWithText($("join-details"));
  }

  // Carries out the rebuild's steps with `writer`, showing the joiner's progress lines and a
  // progress bar with a Cancel, then what became of the file.
  async function rebuild(plan, writer) {
    $("join-actions").hidden = true;
    $("join-done").hidden = true;
    const transcript = $("join-transcript");
    transcript.textContent = "";
    transcript.hidden = false;
    const line = $("join-progress-line");
    const show = {
      text: (stream, text) => PartsetView.appendText(transcript, stream, text),
      bytes: PartsetView.progressShower(line, writer.progressWords),
    };
    const controller = PartsetView.cancellable(line);
    const output = plan.outputs[0];
    try {
      const written = await PartsetWriters.carryOut(plan, writer, show, controller.signal);
      showDone(writer, written[0]);
    } catch (error) {
      if (error instanceof PartsetView.Cancelled) {
        PartsetView.showVerdict($("join-done"), "notice", ["Cancelled: ", { name: output.name }, " was not written."]);
      } else {
        PartsetView.appendText(transcript, "error", `Fatal error while writing ${error.fileName || output.name}\n`, true);
        PartsetView.showVerdict($("join-done"), "refused",
          [{ name: output.name }, ` is not complete: the browser could not write it (${error.message}).`]);
      }
    }
    PartsetView.hideProgress(line);
    $("join-actions").hidden = false;
    PartsetView.showDetailsWithText($("join-details"));
  }

  // What the page can say of a file it has handed on: a file saved where the user picked is
  // written; a download is the browser's to save, which the page cannot watch.
  function showDone(writer, written) {
    const size = ` (${PartsetView.bytesText(written.size)} bytes)`;
    if (!writer.handsToDownloads) {
      PartsetView.showVerdict($("join-done"), "good", ["Rebuilt: ", { name: written.name }, `${size} is written.`]);
      return;
    }
    PartsetView.showVerdict($("join-done"), "notice", [
      "The browser is now saving ", { name: written.name }, `${size} into your downloads: see its `,
      "downloads for when it is done. If the download was cancelled, download it again.",
    ]);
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
    const plan = await PartsetModule.run("sewpart", ["-filename", handle.name, state.set.first.name], inputs);
    if (plan.outcome !== "done") {
      $("join-transcript").hidden = false;
      PartsetView.showPrinted($("join-transcript"), plan.printed, true);
      PartsetView.showVerdict($("join-done"), "refused", ["Nothing was written: ", { name: handle.name },
        " is one of the parts, or holds one. Pick another file to save into."]);
      PartsetView.showDetailsWithText($("join-details"));
      return;
    }
    await rebuild(plan, new PartsetWriters.PickedWriter({ fileHandle: handle }));
  }

  // Runs `step`, and shows what went wrong when the page itself failed.
  async function shownIfItFails(step) {
    try {
      await step();
    } catch (error) {
      PartsetView.showVerdict($("join-verdict"), "refused", [`The page could not go on: ${error.message}`]);
    }
  }

  function start() {
    for (const id of ["join-files", "join-folder"]) {
      $(id).addEventListener("change", (event) =>
        shownIfItFails(() => takeFiles(Promise.resolve(PartsetIntake.filesOfPick(event.target)))));
    }
    $("join-choice").addEventListener("change", () => {
      $("join-filename").value = "";
      shownIfItFails(examine);
    });
    $("join-filename").addEventListener("change", () => shownIfItFails(examine));
    $("join-download").addEventListener("click", () => shownIfItFails(download));
    $("join-save").addEventListener("click", () => shownIfItFails(saveAs));
    return { element: $("join-drop").closest("section"), take: (taking) => shownIfItFails(() => takeFiles(taking)) };
  }

  return { start };
})();
