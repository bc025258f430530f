// The sets among the files the user handed the page. A set is a part 01 (found by its header)
// and the files of its folder, each under its name, as the joiner finds a set's parts beside
// part 01; files of one name in two folders belong to two folders, never to one set. Then
// every part of a set is judged by the joiner's rules (PartsetModule.formatCalls), so that the
// page can name every part that is missing or bad at once.
const PartsetSets = (() => {
  function folderOf(path) {
    const slash = path.lastIndexOf("/");
    return slash < 0 ? "" : path.slice(0, slash);
  }

  function nameOf(path) {
    return path.slice(path.lastIndexOf("/") + 1);
  }

  // Paths in the order people count: "REPORT9.spt" before "REPORT10.spt", any number of digits.
  const collator = new Intl.Collator("en", { numeric: true });
  function byPath(a, b) {
    return collator.compare(a.path, b.path);
  }

  // Reads the first bytes of every file (as many as a run reads) and sorts them by path. Gives
  // { described, unreadable }: { path, folder, name, file, start } for each file read, and the
  // paths of those that could not be read.
  async function describeAll(files) {
    const sorted = [...files].sort(byPath);
    const results = [];
    // A few reads at a time: hundreds of files read one after the other take long.
    for (let start = 0; start < sorted.length; start += 32) {
      results.push(...(await Promise.all(sorted.slice(start, start + 32).map(async ({ path, file }) => {
        try {
          return { ...(await PartsetModule.describeFile(nameOf(path), file)), path, folder: folderOf(path) };
        } catch (error) {
          return { unreadable: path };
        }
      }))));
    }
    return {
      described: results.filter((result) => !result.unreadable),
      unreadable: results.filter((result) => result.unreadable).map((result) => result.unreadable),
    };
  }

  // Groups the described files into sets. Gives { sets, notParts }: each set { folder,
  // first (part 01's description), folderFiles (a Map from a name to the files of that name in
  // the folder) }, in the order of their paths; and the files that begin with no part header
  // and are no checksum list.
  async function findSets(described, isChecksumList) {
    const calls = await PartsetModule.formatCalls();
    const folders = new Map();
    for (const input of described) {
      const names = folders.get(input.folder) || new Map();
      names.set(input.name, [...(names.get(input.name) || []), input]);
      folders.set(input.folder, names);
    }
    const sets = described
      .filter((input) => calls.judgeFirstPart(input.start, input.file.size) !== "noSplitHeader")
      .map((first) => ({ folder: first.folder, first, folderFiles: folders.get(first.folder) }));
    const notParts = described.filter((input) => !isChecksumList(input.name) &&
      !calls.beginsWithPartHeader(input.start));
    return { sets, notParts };
  }

  // Judges every part of `set` by the joiner's rules. Gives { count, storedName, parts,
  // problems }: the part count (0 when part 01 is refused), the name part 01 stores as the
  // joiner prints it, each part { number, name, input } in the set's
  // order (input null when missing), and every problem { kind, number, name, input }, where
  // kind is "missing", "twoOfOneName" or a judgement of the module (page_values.cpp).
  async function survey(set) {
    const calls = await PartsetModule.formatCalls();
    const first = set.first;
    const firstJudgement = calls.judgeFirstPart(first.start, first.file.size);
    const twoOfFirst = set.folderFiles.get(first.name).length > 1;
    if (firstJudgement !== "ok" || twoOfFirst) {
      const kind = twoOfFirst ? "twoOfOneName" : firstJudgement;
      return { count: 0, storedName: "", parts: [], problems: [{ kind, number: 1, name: first.name, input: first }] };
    }
    const count = calls.firstPartCount(first.start);
    const storedName = calls.shownStoredName(first.start);
    const parts = [{ number: 1, name: first.name, input: first }];
    const problems = [];
    for (let number = 2; number <= count; number++) {
      const name = calls.partName(first.name, number);
      const found = set.folderFiles.get(name) || [];
      const input = found.length === 1 ? found[0] : null;
      parts.push({ number, name, input });
      if (found.length !== 1) {
        problems.push({ kind: found.length === 0 ? "missing" : "twoOfOneName", number, name, input });
        continue;
      }
      const judgement = calls.judgePart(first, number, input);
      if (judgement !== "ok") {
        problems.push({ kind: judgement, number, name, input });
      }
    }
    problems.push(...partsUnderOtherNames(calls, set, parts));
    return { count, storedName, parts, problems };
  }

  // The files of the set's folder that begin as parts of the set but are not named as its
  // parts: Chromium renames the second of two dropped files of one name ("DATA02 (1).spt"), and
  // a copy keeps a part's header under another name. The page cannot tell which of two such
  // files belongs.
  function partsUnderOtherNames(calls, set, parts) {
    const named = new Set(parts.map((part) => part.name));
    return [...set.folderFiles.values()].flat()
      .filter((input) => !named.has(input.name) && calls.headerNamesSet(set.first, input))
      .map((input) => ({ kind: "partUnderOtherName", number: 0, name: input.name, input }));
  }

  // What a set's runs see: its parts, under their names. Nothing else of the folder: the rebuilt
  // file's own name among the files is not a part, and a run never reads it.
  function runInputs(set, surveyed) {
    const parts = surveyed.parts.filter((part) => part.input).map((part) => part.input);
    if (surveyed.count === 0) {
      parts.push(set.first);
    }
    return parts;
  }

  // The files of the set's folder named as checksum lists: the check finds the set's own.
  function checksumLists(set, isChecksumList) {
    return [...set.folderFiles.values()].flat().filter((input) => isChecksumList(input.name));
  }

  return { describeAll, findSets, survey, runInputs, checksumLists };
})();
