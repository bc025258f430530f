// The check against the set's checksum list in the page: every part hashed with the browser's
// SHA-256 and judged by the joiner's code, every damaged part named in plain words (the joiner's
// words below) before a rebuild is offered; the very file that was checked is the one written,
// also when two folders hold sets of one name; the rebuilt file's own name among the files is
// never taken for a part.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { BROWSERS, pageSession, clearDownloads, downloadedFiles, dropAndExamine, freshResult, giveFolder } from "./browser.mjs";
import { cutSet, folderWith, run } from "./programs.mjs";

function damaged(files, name, change) {
  return files.map((file) => (file.name === name ? { name, bytes: change(Buffer.from(file.bytes)) } : file));
}

const flipByte = (offset) => (bytes) => {
  bytes[offset] ^= 1;
  return bytes;
};

// The files of a cut in the folder `folder` of a drop.
function inFolder(folder, files) {
  return files.map((file) => ({ name: `${folder}/${file.name}`, bytes: file.bytes }));
}

async function downloadOf(session) {
  clearDownloads(session.browser);
  await session.page.click("#join-download");
  return (await downloadedFiles(session.browser, 1))[0];
}

for (const browserName of BROWSERS) {
  describe(`checksum list in ${browserName}`, () => {
    const session = pageSession(browserName);

    it("checks every part against the list, then rebuilds the file; the rebuilt file among the parts is no part", async () => {
      const page = session.page;
      const { parts, source } = cutSet("LETTER.DOC", 30000, ["-checksum"]);
      assert.ok(parts.some((file) => file.name === "LETTER.sha256"), "cutpart wrote no list");
      const verdict = await dropAndExamine(page, [...parts, { name: "LETTER.DOC", bytes: source }].reverse());
      assert.match(verdict.kind, /\bgood\b/);
      assert.match(verdict.text, /^All 3 parts are in place and every header checks, and every part matches the checksum list LETTER\.sha256: the set rebuilds LETTER\.DOC \(30,000 bytes\)\./);
      assert.deepEqual(verdict.sentences, ["LETTER.DOC is not a part file: it is left out."]);
      assert.equal(await page.$eval("#join-checksums", (e) => e.textContent),
        "LETTER01.spt: checksum matches\nLETTER02.spt: checksum matches\nLETTER03.spt: checksum matches\n");
      const report = await page.$eval("#join-report", (e) => e.textContent);
      assert.ok(!report.includes("No checksum list"), report);
      const file = await downloadOf(session);
      assert.equal(file.name, "LETTER.DOC");
      assert.ok(file.bytes.equals(source));
    });

    it("names every part that does not match the list, in plain words and in the joiner's", async () => {
      const page = session.page;
      const { parts } = cutSet("LETTER.DOC", 30000, ["-checksum"]);
      const changed = damaged(damaged(parts, "LETTER02.spt", flipByte(5000)), "LETTER03.spt", flipByte(100));
      const cli = run(folderWith(changed), "sewpart", ["LETTER01.spt"]);
      assert.equal(cli.stderr.split("\n").filter((line) => line.includes("does not match its checksum")).length, 2, cli.stderr);
      const verdict = await dropAndExamine(page, changed);
      assert.match(verdict.kind, /\brefused\b/);
      assert.deepEqual(verdict.sentences, [
        "LETTER02.spt does not match its line in the checksum list: its data changed on the way. Copy it again from the set.",
        "LETTER03.spt does not match its line in the checksum list: its data changed on the way. Copy it again from the set.",
      ]);
      assert.equal(await page.$eval("#join-checksums", (e) => e.textContent), `LETTER01.spt: checksum matches\n${cli.stderr}`);
      assert.equal(await page.$eval("#join-actions", (e) => e.hidden), true);
    });

    it("names exactly the damaged parts of a set of more parts than the check hashes at once", async () => {
      const page = session.page;
      const { parts } = cutSet("SURVEY.DAT", 22000, ["-checksum", "-filesize", "2"]);
      const names = parts.map((file) => file.name).filter((name) => name.endsWith(".spt"));
      assert.equal(names.length, 11, `cutpart wrote ${names.join(" ")}`);
      const bad = ["SURVEY02.spt", "SURVEY07.spt", "SURVEY11.spt"];
      const changed = bad.reduce((files, name) => damaged(files, name, flipByte(1500)), parts);
      const verdict = await dropAndExamine(page, changed);
      assert.match(verdict.kind, /\brefused\b/);
      assert.deepEqual(verdict.sentences, bad.map((name) =>
        `${name} does not match its line in the checksum list: its data changed on the way. Copy it again from the set.`));
      const report = await page.$eval("#join-checksums", (e) => e.textContent);
      assert.deepEqual(report.split("\n").filter((line) => line.endsWith(": checksum matches")),
        names.filter((name) => !bad.includes(name)).map((name) => `${name}: checksum matches`));
      assert.deepEqual(bad.map((name) => report.includes(name)), [true, true, true], report);
      assert.equal(await page.$eval("#join-actions", (e) => e.hidden), true);
    });

    it("refuses a list cut short in plain words and in the joiner's", async () => {
      const page = session.page;
      const parts = damaged(cutSet("LETTER.DOC", 30000, ["-checksum"]).parts, "LETTER.sha256",
        (bytes) => bytes.subarray(0, bytes.length - 1));
      const cli = run(folderWith(parts), "sewpart", ["LETTER01.spt"]);
      assert.ok(cli.stderr.includes("is damaged"), cli.stderr);
      const verdict = await dropAndExamine(page, parts);
      assert.match(verdict.kind, /\brefused\b/);
      assert.deepEqual(verdict.sentences, ["The checksum list LETTER.sha256 cannot be used: it is damaged, or not a " +
        "list that cutpart writes. Copy it again from the set, or leave it out to rebuild without the check."]);
      assert.equal(await page.$eval("#join-checksums", (e) => e.textContent), cli.stderr);
      assert.equal(await page.$eval("#join-actions", (e) => e.hidden), true);
      assert.equal(await page.$eval("#join-progress-line", (e) => e.hidden), true);
    });

    it("checks and rebuilds each of two sets of one name in two folders from its own files", async () => {
      const page = session.page;
      const january = cutSet("DATA.BIN", 30000, ["-checksum"], 11);
      const february = cutSet("DATA.BIN", 30000, ["-checksum"], 12);
      const files = [...inFolder("reports/january", january.parts), ...inFolder("reports/february", february.parts)];
      const verdict = await giveFolder(page, files);
      assert.match(verdict.kind, /\bgood\b/);
      assert.deepEqual(await page.$$eval("#join-choice option", (options) => options.map((o) => o.textContent)),
        ["DATA01.spt in reports/february", "DATA01.spt in reports/january"]);
      assert.match(verdict.text, /the set in reports\/february rebuilds DATA\.BIN/);
      assert.ok((await downloadOf(session)).bytes.equals(february.source), "february's file is not february's source");
      const second = await freshResult(page, "#join-verdict", () => page.select("#join-choice", "1"));
      assert.match(second.text, /the set in reports\/january rebuilds DATA\.BIN/);
      assert.ok((await downloadOf(session)).bytes.equals(january.source), "january's file is not january's source");
    });
  });
}
