// The repair of a set from its recovery files (REPORT.rec01 …), by the joiner's own judgement
// and code in the module (repair_exports.cpp). The page reads the files: each recovery file
// whole once, against its own digest (a damaged one is named and never used), and every part
// through the browser's SHA-256. The module says, in the joiner's words, which parts are lost
// and whether the usable recovery files are enough, then rebuilds the lost parts in its memory
// from the sources the page streams in, a piece at a time, and checks each against its digest.
// The page then joins with the rebuilt parts in the place of the lost ones.
//
// Memory: the module holds the lost parts while it rebuilds them (a part's size each), the page
// keeps a copy of each once it is checked, and a recovery file is read whole while its digest is
// checked; the parts and the recovery files' payloads pass through in pieces of PIECE bytes.
const PartsetRepairer = (() => {
  const PIECE = 1 << 20;
  const DIGEST_BYTES = 32;

  // The recovery files of `set` in its folder, in the order of their numbers.
  async function recoveryFilesOf(set) {
    const shared = await PartsetModule.values();
    const calls = await PartsetModule.formatCalls();
    const found = [];
    for (let index = 1; index <= shared.sizes.mostRecoveryFiles; index++) {
      const files = set.folderFiles.get(calls.recoveryFileName(set.first.name, index)) || [];
      found.push(...files);
    }
    return found;
  }

  function sameBytes(a, b) {
    return a.length === b.length && a.every((byte, index) => byte === b[index]);
  }

  // Reads a recovery file whole and checks it against its own digest; an intact one is handed
  // to the module, a damaged one is told in the joiner's words. Gives true when it is intact.
  async function takeRecoveryFile(session, input) {
    const layout = session.json(session.calls.call("web_recovery_layout", input.start));
    let intact = false;
    if (layout.reads && input.file.size === layout.fileLength) {
      const bytes = await input.file.arrayBuffer();
      const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", new Uint8Array(bytes, 0, layout.ownDigest)));
      intact = sameBytes(digest, new Uint8Array(bytes, layout.ownDigest, DIGEST_BYTES)) &&
        session.calls.call("web_repair_add_recovery", input.name, new Uint8Array(bytes, 0, layout.payload)) === 1;
    }
    if (!intact) {
      session.calls.call("web_repair_damaged", input.name, layout.reads ? 1 : 0);
    }
    return intact;
  }

  // Hands the module what parts 1 to `count` hold: each part found once in the set's folder is
  // hashed; any other is missing.
  async function takeParts(session, set, count, progress, signal) {
    const parts = [];
    for (let number = 1; number <= count; number++) {
      const name = session.calls.partName(set.first.name, number);
      const found = set.folderFiles.get(name) || [];
      parts.push({ number, input: found.length === 1 ? found[0] : null });
    }
    const present = parts.filter((part) => part.input);
    const digests = await PartsetVerifier.digestsOf(present.map((part) => part.input.file), progress, signal);
    const none = new Uint8Array(0);
    for (const part of parts) {
      const index = present.indexOf(part);
      if (index < 0) {
        session.calls.call("web_repair_add_part", part.number, 1, 0, none, none);
      } else {
        session.calls.call("web_repair_add_part", part.number, 0, part.input.file.size, part.input.start,
          digests[index]);
      }
    }
  }

  // Streams the sources of the rebuild into the module, a piece at a time.
  async function streamSources(session, sourceCount, inputs, progress, signal) {
    const sources = [];
    for (let position = 0; position < sourceCount; position++) {
      sources.push(session.json(session.calls.call("web_repair_source", position)));
    }
    const total = sources.reduce((sum, source) => sum + source.length, 0);
    let done = 0;
    progress(0, total);
    for (const [position, source] of sources.entries()) {
      const file = inputs.get(source.name).file;
      for (let offset = 0; offset < source.length; offset += PIECE) {
        if (signal.aborted) {
          throw new PartsetView.Cancelled();
        }
        const end = Math.min(source.length, offset + PIECE);
        const bytes = new Uint8Array(await file.slice(source.offset + offset, source.offset + end).arrayBuffer());
        session.calls.call("web_repair_add", position, bytes, offset);
        done += bytes.length;
        progress(done, total);
      }
    }
  }

  // Rebuilds the lost parts that the judgement found: gives each { number, name, file }, or null
  // when the module refused (its refusal is printed).
  async function rebuildLostParts(session, findings, inputs, progress, signal) {
    const sourceCount = session.calls.call("web_repair_start");
    if (sourceCount < 0) {
      return null;
    }
    await streamSources(session, sourceCount, inputs, progress, signal);
    const copies = findings.lost.map((part, index) => session.bytesAt(session.calls.call("web_repair_part", index), part.size));
    for (const [index, bytes] of copies.entries()) {
      const digest = new Uint8Array(await crypto.subtle.digest("SHA-256", bytes));
      if (session.calls.call("web_repair_check", index, digest) !== 1) {
        return null;
      }
    }
    return findings.lost.map((part, index) => {
      session.calls.call("web_repair_taken", index);
      return { number: part.number, name: part.name, file: new File([copies[index]], part.name) };
    });
  }

  // Judges `set` against its recovery files `recoveryFiles` (and the checksum list beside part
  // 01) and rebuilds its lost parts when it can; `outputName` is the name typed for the rebuilt
  // file ("": the name the set stores), which sewpart -info's report shows.
  // `progress(bytesDone, bytesTotal)` follows the reading; `signal` stops it (a Cancelled is
  // thrown). Gives { verdict, findings, damaged, infoPrinted,
  // infoEnds, joinPrinted, rebuilt }: the verdict ("nothingToRepair", "rebuilt", "tooManyLost",
  // "listRefused" or "failed"), the module's findings (lost parts, recovery files used and of
  // another set), the names of the damaged recovery files, what sewpart -info prints of the
  // repair (and whether it stops there), what the join prints of it before joining, and the
  // rebuilt parts.
  async function repair(set, recoveryFiles, outputName, progress, signal) {
    const parts = [...set.folderFiles.values()].flat().filter((input) => !recoveryFiles.includes(input));
    const session = await PartsetModule.repairSession(parts);
    session.calls.call("web_repair_begin", set.first.name);
    const damaged = [];
    for (const input of recoveryFiles) {
      if (!(await takeRecoveryFile(session, input))) {
        damaged.push(input.name);
      }
    }
    const partCount = session.calls.call("web_repair_part_count");
    await takeParts(session, set, partCount, progress, signal);
    const preface = session.printedSince(0);
    let mark = session.mark();
    const verdict = partCount === 0 ? "nothingToRepair" : session.text(session.calls.call("web_repair_judge", 1, outputName));
    const infoPrinted = [...preface, ...session.printedSince(mark)];
    const findings = partCount === 0 ? { lost: [], usable: [], otherSet: [] } : session.json(session.calls.call("web_repair_findings"));
    const result = { verdict, findings, damaged, infoPrinted, infoEnds: false, joinPrinted: infoPrinted, rebuilt: [] };
    if (verdict !== "told") {
      return result;
    }
    mark = session.mark();
    session.calls.call("web_repair_judge", 0, outputName);
    const inputs = new Map([...parts, ...recoveryFiles].map((input) => [input.name, input]));
    const rebuilt = await rebuildLostParts(session, findings, inputs, progress, signal);
    const joinPrinted = [...preface, ...session.printedSince(mark)];
    return { ...result, verdict: rebuilt ? "rebuilt" : "failed", infoEnds: true, joinPrinted, rebuilt: rebuilt || [] };
  }

  // `set` with the rebuilt parts in the place of the lost ones, each described for the runs.
  async function repairedSet(set, rebuilt) {
    const folderFiles = new Map(set.folderFiles);
    let first = set.first;
    for (const part of rebuilt) {
      const path = set.folder === "" ? part.name : `${set.folder}/${part.name}`;
      const input = { ...(await PartsetModule.describeFile(part.name, part.file)), path, folder: set.folder };
      folderFiles.set(part.name, [input]);
      if (part.number === 1) {
        first = input;
      }
    }
    return { ...set, first, folderFiles };
  }

  return { recoveryFilesOf, repair, repairedSet };
})();
