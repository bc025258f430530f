// What the page tells a person, in plain words: what is wrong with the files and what to do
// about it. Each sentence is a list of pieces: text, or a name ({ name }), which is shown
// isolated (<bdi>) so that no name can reorder the words around it. The programs' own words
// stay in the details below.
const PartsetWords = (() => {
  const number = (count) => count.toLocaleString("en-US");
  const partNumber = (n) => String(n).padStart(2, "0");

  // A sentence for a problem of a set's survey (PartsetSets.survey) or of its check against the
  // checksum list; `set` gives { firstSize, listName }.
  function problemSentence(problem, set) {
    const name = { name: problem.name };
    const size = problem.input ? number(problem.input.file.size) : "";
    const copyAgain = " Copy it again from the set.";
    switch (problem.kind) {
      case "missing":
        return [`Part ${partNumber(problem.number)} is missing: add `, name, "."];
      case "twoOfOneName":
        return ["Two of the files are named ", name, ", and the page cannot tell which belongs to ",
          "this set: keep only the right one, or drop the folder that holds the set."];
      case "partUnderOtherName":
        return [name, " begins as a part of this set but is not named as one, and the page cannot tell ",
          "which files belong: keep only the parts under their own names, or drop the folder that holds the set."];
      case "splitUnfinished":
        return [name, " comes from a cut that did not finish: cut the file again."];
      case "countTooLarge":
      case "countBelowOne":
        return [name, " is damaged: its header announces a number of parts that no set has.", copyAgain];
      case "notAPartSize":
        return [name, ` is ${size} bytes, a size that part 01 never has: it was cut short or grew on its way.`,
          copyAgain];
      case "badHeader":
        return [name, ` does not begin with the header of part ${partNumber(problem.number)}: it is damaged, `,
          "or another file under this name.", copyAgain];
      case "otherSet":
        return [name, " is a part of another file, not of this set: find the right ", name, "."];
      case "wrongNumber":
        return [name, ` holds another part of this set, not part ${partNumber(problem.number)}: it was `,
          `renamed. Find the real part ${partNumber(problem.number)}.`];
      case "notTheFirstSize":
        return [name, ` is ${size} bytes where it should be ${number(set.firstSize)}, as long as part 01: `,
          "it was cut short or grew on its way.", copyAgain];
      case "longerThanFirst":
        return [name, ` is ${size} bytes, longer than the ${number(set.firstSize)} bytes of part 01, which `,
          "no last part is.", copyAgain];
      case "differs":
        return [name, " does not match its line in the checksum list: its data changed on the way.", copyAgain];
      case "notListed":
        return [name, " is not in the checksum list ", { name: set.listName },
          ": copy the list again from the set."];
      default:
        return [name, " cannot be used: see what sewpart says below."];
    }
  }

  // The sentence for a set whose part 01 cannot be found.
  function noFirstPart(anyPartHeader) {
    return anyPartHeader
      ? ["Part 01 is not among the files: add the set's first part, the file whose name ends in 01."]
      : ["Drop or pick the part files of a set: their names end in 01, 02, and so on, like REPORT01.spt."];
  }

  function notAPartFile(input) {
    return [{ name: input.path }, " is not a part file."];
  }

  function notAPartFileLeftOut(input) {
    return [{ name: input.path }, " is not a part file: it is left out."];
  }

  function moreNotPartFiles(count) {
    return [`${number(count)} other files are no part files: they are left out.`];
  }

  function typedNameIsAPart(name) {
    return ["The rebuilt file cannot take the name ", { name }, " of one of the parts: type another name."];
  }

  function unreadFolder(path) {
    return ["The folder ", { name: path }, " could not be read from a drop in this browser: pick it with ",
      "“Pick a folder…”, or drop the files it holds."];
  }

  function unreadableFile(path) {
    return [{ name: path }, " could not be read: it may have been moved or removed. Drop or pick it again."];
  }

  function storedNameRefused(shownName) {
    return ["The name stored in the parts, ", { name: shownName }, ", cannot be a file's name: type a name for ",
      "the rebuilt file in “Rebuilt file name”."];
  }

  function listRefused(listName) {
    return ["The checksum list ", { name: listName }, " cannot be used: it is damaged, or not a list that ",
      "cutpart writes. Copy it again from the set, or leave it out to rebuild without the check."];
  }

  function refusedOtherwise() {
    return ["sewpart refuses to rebuild the set: what it says is below."];
  }

  // Names as a list in words: "A", "A and B", "A, B and C".
  function namesInWords(names) {
    return names.flatMap((name, index) => [
      ...(index === 0 ? [] : [index === names.length - 1 ? " and " : ", "]), { name }]);
  }

  // What became of a lost part, as the repair from recovery files found it: as a rebuilt part's
  // story, and as a part's present state.
  const LOST_PART_WORDS = {
    missing: ["it was missing", "is missing"],
    wrongSize: ["it did not have its size", "is not as long as its part of the set"],
    badHeader: ["its header was not its own", "does not begin with its own header"],
    differs: ["its data had changed", "does not match its checksum: its data changed on the way"],
    unreadable: ["it could not be read", "cannot be read"],
  };

  function lostPartWords(part, now = false) {
    return (LOST_PART_WORDS[part.state] || LOST_PART_WORDS.unreadable)[now ? 1 : 0];
  }

  // The sentences of a repair from recovery files (PartsetRepairer.repair) for a set that is
  // rebuilt: which parts were rebuilt from which recovery files, and the recovery files left
  // unused.
  function repairNotes(repair) {
    const notes = [];
    const lost = repair.rebuilt.length === 0 ? [] : repair.findings.lost;
    if (lost.length > 0) {
      const sources = repair.findings.usable.slice(0, lost.length);
      notes.push(["The page rebuilt ", ...lost.flatMap((part, index) => [
        ...(index === 0 ? [] : [index === lost.length - 1 ? " and " : ", "]), { name: part.name },
        ` (${lostPartWords(part)})`]),
      ` from the recovery file${sources.length > 1 ? "s" : ""} `, ...namesInWords(sources),
      `, and ${lost.length > 1 ? "each rebuilt part matches its" : "the rebuilt part matches its"} checksum.`]);
    }
    for (const name of repair.damaged) {
      notes.push(["The recovery file ", { name }, " is damaged: it does not match its own checksum, so the page ",
        "did not use it."]);
    }
    for (const name of repair.findings.otherSet) {
      notes.push(["The recovery file ", { name }, " belongs to another cut of this file, so the page did not use it."]);
    }
    return notes;
  }

  // The sentences of a set that its recovery files cannot repair: every lost part, what it would
  // take, and the recovery files left unused.
  function repairRefusal(repair) {
    const lost = repair.findings.lost;
    const usable = repair.findings.usable.length;
    const sentences = lost.map((part) => [{ name: part.name }, ` ${lostPartWords(part, true)}.`]);
    if (repair.verdict === "tooManyLost") {
      const more = lost.length - usable;
      sentences.push([`${number(lost.length)} parts are missing or damaged and ${number(usable)} recovery ` +
        `file${usable === 1 ? " is" : "s are"} usable: the page needs ${number(more)} more recovery ` +
        `file${more === 1 ? "" : "s"} of this set to rebuild them, or good copies of the bad parts.`]);
    } else if (repair.verdict === "listRefused") {
      sentences.push(["The checksum list beside the parts cannot be used: it is damaged, or not a list that ",
        "cutpart writes. Copy it again from the set, or leave it out."]);
    } else {
      sentences.push(["The lost parts could not be rebuilt from the recovery files: see what sewpart says below."]);
    }
    return [...sentences, ...repairNotes({ ...repair, rebuilt: [] })];
  }

  // Where a set comes from, for the choice between sets: "REPORT01.spt in January".
  function setLabel(set) {
    return set.folder === "" ? set.first.name : `${set.first.name} in ${set.folder}`;
  }

  // Pieces into `element`: text as text, names in <bdi>.
  function fill(element, pieces) {
    for (const piece of pieces) {
      if (typeof piece === "string") {
        element.append(piece);
      } else {
        const isolated = document.createElement("bdi");
        isolated.textContent = piece.name;
        element.append(isolated);
      }
    }
    return element;
  }

  // A list of sentences as a <ul>.
  function list(sentences) {
    const items = document.createElement("ul");
    for (const pieces of sentences) {
      items.append(fill(document.createElement("li"), pieces));
    }
    return items;
  }

  return {
    problemSentence, noFirstPart, notAPartFile, notAPartFileLeftOut, moreNotPartFiles, typedNameIsAPart,
    unreadFolder, unreadableFile,
    storedNameRefused, listRefused, refusedOtherwise, repairNotes, repairRefusal, setLabel, fill, list, number,
  };
})();
