// The rebuild in the page, in each browser, against sewpart: the same file byte for byte, the
// same -info report, and every refusal of a damaged set in the joiner's own words, before
// anything is written.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { join } from "node:path";
import { BROWSERS, pageSession, chooseFiles, clearDownloads, downloadedFiles, dropFiles, shown } from "./browser.mjs";
import { cutSet, folderWith, run, sampleBytes } from "./programs.mjs";

const REFUSED_PREFIX = "The set cannot be rebuilt: ";

// A set whose every header carries `nameField`, cut from `data` at 12288-byte parts, as the
// splitter would write it (for names the splitter itself does not write).
function handMadeSet(baseName, nameField, data) {
  const first = Buffer.from(`Split:${nameField}=2=0|`, "latin1");
  const second = Buffer.from(`Sp:${nameField}=02|`, "latin1");
  const firstData = 12288 - first.length;
  return [
    { name: `${baseName}01.spt`, bytes: Buffer.concat([first, data.subarray(0, firstData)]) },
    { name: `${baseName}02.spt`, bytes: Buffer.concat([second, data.subarray(firstData)]) },
  ];
}

function withPart(parts, name, bytes) {
  return parts.filter((part) => part.name !== name).concat(bytes ? [{ name, bytes }] : []);
}

// Damaged sets, each made from a good LETTER.DOC set of three parts.
function damagedSets() {
  const letter = cutSet("LETTER.DOC", 30000).parts;
  const [part01, part02, part03] = letter.map((part) => part.bytes);
  const otherSet = cutSet("LETTER.TXT", 30000, [], 7).parts;
  const withCount = (count) => Buffer.concat([
    Buffer.from(`Split:LETTER.DOC=${count}=0|`), part01.subarray("Split:LETTER.DOC=3=0|".length)]);
  return [
    { label: "a foreign part 02", parts: withPart(letter, "LETTER02.spt", otherSet[1].bytes), refusal: "does not match" },
    { label: "part 03 in the place of part 02", parts: withPart(letter, "LETTER02.spt", part03), refusal: "incorrect part" },
    { label: "a missing part 02", parts: withPart(letter, "LETTER02.spt", null), refusal: "for input" },
    { label: "a part 02 cut short", parts: withPart(letter, "LETTER02.spt", part02.subarray(0, 12000)), refusal: "bytes long" },
    { label: "a part 01 where part 02 belongs", parts: withPart(letter, "LETTER02.spt", part01), refusal: "bad header" },
    { label: "a count of 0, left by a split that did not finish", parts: withPart(letter, "LETTER01.spt", withCount(0)), refusal: "did not finish" },
    { label: "a count of -2", parts: withPart(letter, "LETTER01.spt", withCount(-2)), refusal: "announces -2 parts" },
    { label: "a count of 120", parts: withPart(letter, "LETTER01.spt", withCount(120)), refusal: "announces 120 parts" },
    { label: "no part 01 at all", parts: [{ name: "NOTES.TXT", bytes: sampleBytes(500) }], refusal: "no split header" },
    { label: "a stored name with a control byte", parts: handMadeSet("EVIL", "EV\x1bIL.DOC", sampleBytes(20000)), refusal: "not a plain file name" },
    { label: "a stored name with a colon", parts: handMadeSet("DRIVE", "C:DRIVE.DOC", sampleBytes(20000)), refusal: "not a plain file name" },
  ];
}

// What sewpart says of the set in `folder`: its -info report as a console shows it (the
// report, then a refusal of -info) and the refusal of -info or else of the rebuild.
function joinerVerdict(folder, firstPart) {
  const info = run(folder, "sewpart", ["-info", firstPart]);
  const refusal = info.status !== 0 ? info.stderr : run(folder, "sewpart", [firstPart]).stderr;
  return { report: info.stdout + info.stderr, refusal };
}

async function dropAndExamine(page, parts) {
  await dropFiles(page, "#join-drop", parts);
  return shown(page, "#join-verdict");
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
        if (set.order === "pick") {
          await chooseFiles(page, "#join-files", parts.map((part) => join(folder, part.name)));
        } else {
          const order = set.order === "reverse" ? [...parts].reverse()
            : parts.map((part, i) => ({ part, key: (i * 7919) % parts.length })).sort((a, b) => a.key - b.key).map((x) => x.part);
          await dropFiles(page, "#join-drop", order);
        }
        const verdict = await shown(page, "#join-verdict");
        assert.match(verdict.kind, /\bgood\b/);
        assert.equal(await page.$eval("#join-report", (e) => e.textContent), cli.stdout);

        clearDownloads(session.browser);
        await page.click("#join-download");
        const done = await shown(page, "#join-done");
        assert.match(done.kind, /\bgood\b/, done.text);
        const rebuilt = run(folder, "sewpart", [parts[0].name]);
        assert.equal(rebuilt.status, 0);
        const written = await downloadedFiles(session.browser, 1);
        assert.deepEqual(written.map((file) => file.name), [set.name]);
        assert.ok(written[0].bytes.equals(source), "the download differs from the source");
        const transcript = await page.$eval("#join-transcript", (e) => e.textContent);
        assert.equal(transcript, rebuilt.stdout + rebuilt.stderr);
        assert.equal(await page.$eval("#join-progress-text", (e) => e.textContent),
          `${set.size.toLocaleString("en-US")} of ${set.size.toLocaleString("en-US")} bytes written`);
      });
    }

    it("asks which set to rebuild when the files hold two, and rebuilds the one chosen", async () => {
      const page = session.page;
      const letter = cutSet("LETTER.DOC", 30000).parts;
      const report = cutSet("REPORT.TXT", 40000, [], 5);
      await dropFiles(page, "#join-drop", [...report.parts, ...letter]);
      await shown(page, "#join-verdict");
      assert.equal(await page.$eval("#join-choice-line", (e) => e.hidden), false);
      assert.deepEqual(await page.$$eval("#join-choice option", (options) => options.map((o) => o.value)),
        ["LETTER01.spt", "REPORT01.spt"]);
      await page.select("#join-choice", "REPORT01.spt");
      await page.waitForFunction(() =>
        document.getElementById("join-report").textContent.includes("Output filename is REPORT.TXT") &&
        !document.getElementById("join-verdict").hidden);
      clearDownloads(session.browser);
      await page.click("#join-download");
      assert.match((await shown(page, "#join-done")).kind, /\bgood\b/);
      const written = await downloadedFiles(session.browser, 1);
      assert.deepEqual(written.map((file) => file.name), ["REPORT.TXT"]);
      assert.ok(written[0].bytes.equals(report.source));
    });

    it("rebuilds under the name typed, as -filename, a set whose stored name is refused", async () => {
      const page = session.page;
      const data = sampleBytes(20000, 9);
      const parts = handMadeSet("EVIL", "EV\x1bIL.DOC", data);
      await dropFiles(page, "#join-drop", parts);
      assert.match((await shown(page, "#join-verdict")).kind, /\brefused\b/);
      await page.type("#join-filename", "SAFE.DOC");
      await page.$eval("#join-filename", (e) => e.dispatchEvent(new Event("change")));
      await page.waitForFunction(() => document.getElementById("join-verdict").className.includes("good"));
      const folder = folderWith(parts);
      const cli = run(folder, "sewpart", ["-info", "-filename", "SAFE.DOC", "EVIL01.spt"]);
      assert.equal(await page.$eval("#join-report", (e) => e.textContent), cli.stdout);
      clearDownloads(session.browser);
      await page.click("#join-download");
      assert.match((await shown(page, "#join-done")).kind, /\bgood\b/);
      const written = await downloadedFiles(session.browser, 1);
      assert.deepEqual(written.map((file) => file.name), ["SAFE.DOC"]);
      assert.ok(written[0].bytes.equals(data));
      await page.$eval("#join-filename", (e) => { e.value = ""; });
    });

    for (const damaged of damagedSets()) {
      it(`refuses ${damaged.label} in the joiner's words, before writing`, async () => {
        const page = session.page;
        const folder = folderWith(damaged.parts);
        const firstPart = damaged.parts.map((part) => part.name).sort()[0];
        const cli = joinerVerdict(folder, firstPart);
        assert.ok(cli.refusal.startsWith("Fatal error") && cli.refusal.includes(damaged.refusal), cli.refusal);

        const verdict = await dropAndExamine(page, damaged.parts);
        assert.match(verdict.kind, /\brefused\b/);
        assert.equal(verdict.text, REFUSED_PREFIX + cli.refusal);
        assert.equal(await page.$eval("#join-report", (e) => e.textContent), cli.report, "report");
        assert.equal(await page.$eval("#join-actions", (e) => e.hidden), true, "a rebuild is offered");
        assert.equal(await page.$eval("#join-progress-line", (e) => e.hidden), true, "a progress bar is shown");
      });
    }
  });
}
