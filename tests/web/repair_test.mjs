// The repair in the page, in each browser, against sewpart: a set cut with recovery files
// (cutpart -recovery N) and then damaged is rebuilt byte for byte where sewpart rebuilds it,
// with sewpart's own report below the page's plain words; a set with one loss too many is
// refused before anything is written, saying how many more recovery files it takes; a damaged
// recovery file is named and never used.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import {
  BROWSERS, pageSession, clearDownloads, downloadedFiles, dropAndExamine, freshResult,
} from "./browser.mjs";
import { cutSet, folderWith, run } from "./programs.mjs";

// The files of a LETTER.DOC set of three parts cut with `recovery` recovery files, with the
// files named in `lost` left out and one byte changed in those named in `changed`.
function damagedSet(recovery, lost, changed) {
  const set = cutSet("LETTER.DOC", 30000, ["-recovery", String(recovery)], 5);
  const files = set.parts.filter((file) => file.name !== "LETTER.DOC" && !lost.includes(file.name)).map((file) => {
    if (!changed.includes(file.name)) {
      return file;
    }
    const bytes = Buffer.from(file.bytes);
    bytes[Math.floor(bytes.length / 2)] ^= 0x5a;
    return { name: file.name, bytes };
  });
  return { files, source: set.source };
}

// What sewpart prints of the set in a fresh folder: its -info report, and its join.
function joinerRuns(files) {
  const folder = folderWith(files);
  const info = run(folder, "sewpart", ["-info", "LETTER01.spt"]);
  return { info: info.stdout + info.stderr, infoStatus: info.status, join: run(folder, "sewpart", ["LETTER01.spt"]) };
}

// The lines sewpart prints of the repair before its join: up to its last "Rebuilt" line.
function repairLines(printed) {
  const lines = printed.split(/(?<=\n)/);
  return lines.slice(0, lines.findLastIndex((line) => line.startsWith("Rebuilt ")) + 1).join("");
}

const repairable = [
  { label: "part 02 missing, from its one recovery file", recovery: 1, lost: ["LETTER02.spt"], changed: [],
    count: "1 rebuilt",
    words: ["The page rebuilt LETTER02.spt (it was missing) from the recovery file LETTER.rec01, and the rebuilt part " +
      "matches its checksum."] },
  { label: "part 03 with one byte changed", recovery: 1, lost: [], changed: ["LETTER03.spt"], count: "1 rebuilt",
    words: ["The page rebuilt LETTER03.spt (its data had changed) from the recovery file LETTER.rec01, and the rebuilt " +
      "part matches its checksum."] },
  { label: "part 01 changed and part 02 missing, from two recovery files", recovery: 2, lost: ["LETTER02.spt"],
    changed: ["LETTER01.spt"], count: "2 rebuilt",
    words: ["The page rebuilt LETTER01.spt (its data had changed) and LETTER02.spt (it was missing) from the recovery " +
      "files LETTER.rec01 and LETTER.rec02, and each rebuilt part matches its checksum."] },
  { label: "part 02 missing beside a damaged recovery file, from the other one", recovery: 2, lost: ["LETTER02.spt"],
    changed: ["LETTER.rec01"], count: "1 rebuilt",
    words: ["The page rebuilt LETTER02.spt (it was missing) from the recovery file LETTER.rec02, and the rebuilt part " +
      "matches its checksum.",
    "The recovery file LETTER.rec01 is damaged: it does not match its own checksum, so the page did not use it."] },
];

const refused = [
  { label: "two parts lost with one recovery file", recovery: 1, lost: ["LETTER02.spt"], changed: ["LETTER03.spt"],
    words: ["LETTER02.spt is missing.", "LETTER03.spt does not match its checksum: its data changed on the way.",
      "2 parts are missing or damaged and 1 recovery file is usable: the page needs 1 more recovery file of this set " +
      "to rebuild them, or good copies of the bad parts."] },
  { label: "two parts lost with two recovery files, one of them damaged", recovery: 2, lost: [],
    changed: ["LETTER02.spt", "LETTER03.spt", "LETTER.rec02"], words: null },
];

for (const browserName of BROWSERS) {
  describe(`repair from recovery files in ${browserName}`, () => {
    const session = pageSession(browserName);

    for (const damaged of repairable) {
      it(`rebuilds a set with ${damaged.label}, byte for byte, in sewpart's words below`, async () => {
        const page = session.page;
        const { files, source } = damagedSet(damaged.recovery, damaged.lost, damaged.changed);
        const cli = joinerRuns(files);
        assert.equal(cli.infoStatus, 0, cli.info);
        assert.equal(cli.join.status, 0, cli.join.stderr);

        const verdict = await dropAndExamine(page, files);
        assert.match(verdict.kind, /\bgood\b/, verdict.text + await page.$eval("#join-report", (e) => e.textContent));
        assert.ok(verdict.text.startsWith(`All 3 parts are in place (${damaged.count} from the recovery files) and every ` +
          "header checks, and every part matches the checksum list LETTER.sha256: the set rebuilds LETTER.DOC " +
          "(30,000 bytes)."), verdict.text);
        assert.deepEqual(verdict.sentences, damaged.words);
        assert.equal(await page.$eval("#join-report", (e) => e.textContent), cli.info);

        clearDownloads(session.browser);
        await freshResult(page, "#join-done", () => page.click("#join-download"));
        const written = await downloadedFiles(session.browser, 1);
        assert.deepEqual(written.map((file) => file.name), ["LETTER.DOC"]);
        assert.ok(written[0].bytes.equals(source), "the download differs from the source");
        const transcript = await page.$eval("#join-transcript", (e) => e.textContent);
        const repaired = repairLines(cli.join.stdout);
        assert.ok(repaired.includes("Rebuilt "), cli.join.stdout);
        assert.ok(transcript.startsWith(repaired), transcript);
      });
    }

    for (const damaged of refused) {
      it(`refuses a set with ${damaged.label}, saying how many more recovery files it takes`, async () => {
        const page = session.page;
        const { files } = damagedSet(damaged.recovery, damaged.lost, damaged.changed);
        const cli = joinerRuns(files);
        assert.notEqual(cli.infoStatus, 0);
        assert.match(cli.info, /Fatal error, 2 parts of the set are missing or damaged and 1 recovery files are usable; 1 more/);

        const verdict = await dropAndExamine(page, files);
        assert.match(verdict.kind, /\brefused\b/);
        assert.match(verdict.text, /^LETTER\.DOC cannot be rebuilt yet:/);
        if (damaged.words) {
          assert.deepEqual(verdict.sentences, damaged.words);
        } else {
          assert.ok(verdict.sentences.includes("The recovery file LETTER.rec02 is damaged: it does not match its own " +
            "checksum, so the page did not use it."), verdict.sentences.join("\n"));
          assert.ok(verdict.sentences.some((s) => s.startsWith("2 parts are missing or damaged and 1 recovery file is " +
            "usable: the page needs 1 more recovery file")), verdict.sentences.join("\n"));
        }
        assert.equal(await page.$eval("#join-report", (e) => e.textContent), cli.info);
        assert.equal(await page.$eval("#join-actions", (e) => e.hidden), true, "a rebuild is offered");
      });
    }

    it("reports a set it repairs under the name typed, as sewpart -info -filename does", async () => {
      const page = session.page;
      const { files } = damagedSet(1, ["LETTER02.spt"], []);
      assert.match((await dropAndExamine(page, files)).kind, /\bgood\b/);
      await page.type("#join-filename", "OTHER.DOC");
      const verdict = await freshResult(page, "#join-verdict",
        () => page.$eval("#join-filename", (e) => e.dispatchEvent(new Event("change"))));
      assert.match(verdict.kind, /\bgood\b/);
      const cli = run(folderWith(files), "sewpart", ["-info", "-filename", "OTHER.DOC", "LETTER01.spt"]);
      assert.equal(cli.status, 0, cli.stderr);
      assert.match(cli.stdout, /Output filename is OTHER\.DOC\n/);
      assert.equal(await page.$eval("#join-report", (e) => e.textContent), cli.stdout);
    });

    it("takes recovery files among the dropped files without calling them no part files", async () => {
      const page = session.page;
      const { files } = damagedSet(2, [], []);
      const verdict = await dropAndExamine(page, files);
      assert.match(verdict.kind, /\bgood\b/);
      assert.deepEqual(verdict.sentences, []);
    });
  });
}
