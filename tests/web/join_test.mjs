// The rebuild in the page, in each browser, against sewpart: the same file byte for byte, the
// same -info report, and every problem of a damaged set named in plain words, with the joiner's
// own refusal once in the details, before anything is written. Files come in as a person
// drops them (in Chromium a real drop from disk) or picks them.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { join } from "node:path";
import {
  BROWSERS, pageSession, chooseFiles, clearDownloads, downloadedFiles, dropAndExamine, dropFiles, freshResult,
} from "./browser.mjs";
import { cutSet, folderWith, handMadeSet, run, sampleBytes } from "./programs.mjs";

function withPart(parts, name, bytes) {
  return parts.filter((part) => part.name !== name).concat(bytes ? [{ name, bytes }] : []);
}

// Damaged sets, each made from a good LETTER.DOC set of three parts, with the joiner's refusal
// (a piece of it) and the page's plain words for the problem.
function damagedSets() {
  const letter = cutSet("LETTER.DOC", 30000).parts;
  const [part01, part02, part03] = letter.map((part) => part.bytes);
  const otherSet = cutSet("LETTER.TXT", 30000, [], 7).parts;
  const withCount = (count) => Buffer.concat([
    Buffer.from(`Split:LETTER.DOC=${count}=0|`), part01.subarray("Split:LETTER.DOC=3=0|".length)]);
  return [
    { label: "a foreign part 02", parts: withPart(letter, "LETTER02.spt", otherSet[1].bytes), refusal: "does not match",
      words: ["LETTER02.spt is a part of another file, not of this set: find the right LETTER02.spt."] },
    { label: "part 03 in the place of part 02", parts: withPart(letter, "LETTER02.spt", part03), refusal: "incorrect part",
      words: ["LETTER02.spt holds another part of this set, not part 02: it was renamed. Find the real part 02."] },
    { label: "a missing part 02", parts: withPart(letter, "LETTER02.spt", null), refusal: "for input",
      words: ["Part 02 is missing: add LETTER02.spt."] },
    { label: "a part 02 cut short", parts: withPart(letter, "LETTER02.spt", part02.subarray(0, 12000)), refusal: "bytes long",
      words: ["LETTER02.spt is 12,000 bytes where it should be 12,288, as long as part 01: it was cut short or grew " +
        "on its way. Copy it again from the set."] },
    { label: "a part 01 where part 02 belongs", parts: withPart(letter, "LETTER02.spt", part01), refusal: "bad header",
      words: ["LETTER02.spt does not begin with the header of part 02: it is damaged, or another file under this " +
        "name. Copy it again from the set."] },
    { label: "a count of 0, left by a split that did not finish", parts: withPart(letter, "LETTER01.spt", withCount(0)),
      refusal: "did not finish", words: ["LETTER01.spt comes from a cut that did not finish: cut the file again."] },
    { label: "a count of -2", parts: withPart(letter, "LETTER01.spt", withCount(-2)), refusal: "announces -2 parts",
      words: ["LETTER01.spt is damaged: its header announces a number of parts that no set has. Copy it again from the set."] },
    { label: "a count of 32768", parts: withPart(letter, "LETTER01.spt", withCount(32768)), refusal: "announces 32768 parts",
      words: ["LETTER01.spt is damaged: its header announces a number of parts that no set has. Copy it again from the set."] },
    { label: "no part 01 at all", parts: [{ name: "NOTES.TXT", bytes: sampleBytes(500) }], refusal: "no split header",
      words: ["Drop or pick the part files of a set: their names end in 01, 02, and so on, like REPORT01.spt.",
        "NOTES.TXT is not a part file."] },
    { label: "a stored name with a control byte", parts: handMadeSet("EVIL", "EV\x1bIL.DOC", sampleBytes(20000)),
      refusal: "not a plain file name",
      words: ["The name stored in the parts, EV\\033IL.DOC, cannot be a file's name: type a name for the rebuilt file " +
        "in “Rebuilt file name”."] },
    { label: "a stored name with a colon", parts: handMadeSet("DRIVE", "C:DRIVE.DOC", sampleBytes(20000)),
      refusal: "not a plain file name",
      words: ["The name stored in the parts, C:DRIVE.DOC, cannot be a file's name: type a name for the rebuilt file " +
        "in “Rebuilt file name”."] },
  ];
}

// What sewpart says of the set in `folder`: its -info report as a console shows it (the
// report, then a refusal of -info) and the refusal of -info or else of the rebuild.
function joinerVerdict(folder, firstPart) {
  const info = run(folder, "sewpart", ["-info", firstPart]);
  const refusal = info.status !== 0 ? info.stderr : run(folder, "sewpart", [firstPart]).stderr;
  return { report: info.stdout + info.stderr + (info.status !== 0 ? "" : refusal), refusal };
}

for (const browserName of BROWSERS) {
  describe(`rebuild in ${browserName}`, () => {
    const session = pageSession(browserName);

    const goodSets = [
      { label: "LETTER.DOC in three parts, dropped in reverse order", name: "LETTER.DOC", size: 30000, args: [], order: "reverse" },
      { label: "README without an extension, picked", name: "README", size: 20000, args: [], order: "pick" },
      { label: "a set of 43 parts, dropped shuffled", name: "DATA.BIN", size: 80000, args: ["-filesize", "2"], order: "shuffle" },
      { label: "the set whose data fill one part more than the count of a plain division", name: "LETTER.DOC", size: 24539, args: [], order: "reverse" },
    ];
    for (const set of goodSets) {
      it(`rebuilds ${set.label} byte for byte as sewpart does`, async () => {
        const page = session.page;
        const { folder, parts, source } = cutSet(set.name, set.size, set.args);
        const cli = run(folder, "sewpart", ["-info", parts[0].name]);
        const verdict = await freshResult(page, "#join-verdict", async () => {
          if (set.order === "pick") {
            await chooseFiles(page, "#join-files", parts.map((part) => join(folder, part.name)));
          } else {
            const order = set.order === "reverse" ? [...parts].reverse()
              : parts.map((part, i) => ({ part, key: (i * 7919) % parts.length })).sort((a, b) => a.key - b.key).map((x) => x.part);
            await dropFiles(page, "#join-drop", order);
          }
        });
        assert.match(verdict.kind, /\bgood\b/);
        assert.match(verdict.text, new RegExp(`^All ${parts.length} parts are in place and every header checks: ` +
          `the set rebuilds ${set.name.replace(".", "\\.")} \\(${set.size.toLocaleString("en-US")} bytes\\)\\.$`));
        assert.equal(await page.$eval("#join-report", (e) => e.textContent), cli.stdout);

        clearDownloads(session.browser);
        const done = await freshResult(page, "#join-done", () => page.click("#join-download"));
        assert.match(done.text, /^The browser is now saving /, done.text);
        const rebuilt = run(folder, "sewpart", [parts[0].name]);
        assert.equal(rebuilt.status, 0);
        const written = await downloadedFiles(session.browser, 1);
        assert.deepEqual(written.map((file) => file.name), [set.name]);
        assert.ok(written[0].bytes.equals(source), "the download differs from the source");
        const transcript = await page.$eval("#join-transcript", (e) => e.textContent);
        assert.equal(transcript, rebuilt.stdout + rebuilt.stderr);
        // The page offers the rebuild again, and the next set, without a reload.
        assert.equal(await page.$eval("#join-actions", (e) => e.hidden), false);
      });
    }

    it("asks which set to rebuild when the files hold two, and rebuilds the one chosen", async () => {
      const page = session.page;
      const letter = cutSet("LETTER.DOC", 30000).parts;
      const report = cutSet("REPORT.TXT", 40000, [], 5);
      await dropAndExamine(page, [...report.parts, ...letter]);
      assert.equal(await page.$eval("#join-choice-line", (e) => e.hidden), false);
      assert.deepEqual(await page.$$eval("#join-choice option", (options) => options.map((o) => o.textContent)),
        ["LETTER01.spt", "REPORT01.spt"]);
      const verdict = await freshResult(page, "#join-verdict", () => page.select("#join-choice", "1"));
      assert.match(verdict.text, /rebuilds REPORT\.TXT/);
      clearDownloads(session.browser);
      await page.click("#join-download");
      const written = await downloadedFiles(session.browser, 1);
      assert.deepEqual(written.map((file) => file.name), ["REPORT.TXT"]);
      assert.ok(written[0].bytes.equals(report.source));
    });

    it("rebuilds under the name typed a set whose stored name is refused, and forgets the name for the next set", async () => {
      const page = session.page;
      const data = sampleBytes(20000, 9);
      const parts = handMadeSet("EVIL", "EV\x1bIL.DOC", data);
      assert.match((await dropAndExamine(page, parts)).kind, /\brefused\b/);
      await page.type("#join-filename", "SAFE.DOC");
      const verdict = await freshResult(page, "#join-verdict",
        () => page.$eval("#join-filename", (e) => e.dispatchEvent(new Event("change"))));
      assert.match(verdict.kind, /\bgood\b/);
      const cli = run(folderWith(parts), "sewpart", ["-info", "-filename", "SAFE.DOC", "EVIL01.spt"]);
      assert.equal(await page.$eval("#join-report", (e) => e.textContent), cli.stdout);
      clearDownloads(session.browser);
      await page.click("#join-download");
      const written = await downloadedFiles(session.browser, 1);
      assert.deepEqual(written.map((file) => file.name), ["SAFE.DOC"]);
      assert.ok(written[0].bytes.equals(data));

      const next = cutSet("LETTER.DOC", 30000);
      assert.match((await dropAndExamine(page, next.parts)).text, /rebuilds LETTER\.DOC/);
      assert.equal(await page.$eval("#join-filename", (e) => e.value), "");
    });

    for (const damaged of damagedSets()) {
      it(`refuses ${damaged.label} in plain words, with the joiner's words once below, before writing`, async () => {
        const page = session.page;
        const folder = folderWith(damaged.parts);
        const firstPart = damaged.parts.map((part) => part.name).sort()[0];
        const cli = joinerVerdict(folder, firstPart);
        assert.ok(cli.refusal.startsWith("Fatal error") && cli.refusal.includes(damaged.refusal), cli.refusal);

        const verdict = await dropAndExamine(page, damaged.parts);
        assert.match(verdict.kind, /\brefused\b/);
        assert.deepEqual(verdict.sentences, damaged.words);
        assert.equal(await page.$eval("#join-report", (e) => e.textContent), cli.report);
        const shownTimes = await page.$eval("main", (e, text) => e.textContent.split(text).length - 1, cli.refusal.trim());
        assert.equal(shownTimes, 1, "the joiner's refusal is not shown once");
        assert.equal(await page.$eval("#join-actions", (e) => e.hidden), true, "a rebuild is offered");
        assert.equal(await page.$eval("#join-progress-line", (e) => e.hidden), true, "a progress bar is shown");
      });
    }

    it("names every missing and bad part of a set at once, where the joiner stops at the first", async () => {
      const page = session.page;
      const { parts } = cutSet("PHOTOS.ZIP", 80000, ["-filesize", "10"]);
      const foreign = cutSet("PHOTOS.TAR", 80000, ["-filesize", "10"], 3).parts;
      const damaged = withPart(withPart(withPart(parts, "PHOTOS04.spt", null), "PHOTOS06.spt",
        parts[5].bytes.subarray(0, 9000)), "PHOTOS07.spt", foreign[6].bytes);
      const verdict = await dropAndExamine(page, [...damaged, { name: "holiday.jpg", bytes: sampleBytes(300, 4) }]);
      assert.match(verdict.kind, /\brefused\b/);
      assert.match(verdict.text, /^PHOTOS\.ZIP cannot be rebuilt yet:/);
      assert.deepEqual(verdict.sentences, [
        "Part 04 is missing: add PHOTOS04.spt.",
        "PHOTOS06.spt is 9,000 bytes where it should be 10,240, as long as part 01: it was cut short or grew on its " +
          "way. Copy it again from the set.",
        "PHOTOS07.spt is a part of another file, not of this set: find the right PHOTOS07.spt.",
        "holiday.jpg is not a part file: it is left out.",
      ]);
    });
  });
}
