// The cut in the page, in each browser, against cutpart: the same part files byte for byte,
// every one of them arriving on disk, the same console lines, the size it proposes, a size field
// that takes only what the splitter uses as it is, and its refusals in plain words.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { join } from "node:path";
import { readdirSync, writeFileSync } from "node:fs";
import { BROWSERS, pageSession, chooseFiles, clearDownloads, downloadedFiles, freshResult } from "./browser.mjs";
import { filesIn, freshFolder, run, sampleBytes } from "./programs.mjs";

// A source of `size` bytes named `name` in a new folder; gives the folder and the source's path.
function sourceFile(name, size) {
  const folder = freshFolder();
  writeFileSync(join(folder, name), sampleBytes(size, 3));
  return { folder, path: join(folder, name) };
}

async function pickSource(page, path) {
  await chooseFiles(page, "#cut-file", [path]);
  await page.waitForFunction((name) => document.getElementById("cut-source").textContent.startsWith(name),
    {}, path.slice(path.lastIndexOf("/") + 1));
}

async function cutInPage(session, path, sizeK) {
  const page = session.page;
  await pickSource(page, path);
  const proposed = await page.$eval("#cut-size", (e) => e.value);
  if (sizeK !== undefined) {
    await page.$eval("#cut-size", (e, value) => { e.value = value; }, String(sizeK));
  }
  clearDownloads(session.browser);
  const done = await freshResult(page, "#cut-done", () => page.click("#cut-download"), 120000);
  return { proposed: Number(proposed), done };
}

for (const browserName of BROWSERS) {
  describe(`cut in ${browserName}`, () => {
    const session = pageSession(browserName, { section: "#show-cut" });

    const cuts = [
      { label: "LETTER.DOC at the default 12 K", name: "LETTER.DOC", size: 30000, sizeK: 12 },
      { label: "a file without an extension", name: "ARCHIVES", size: 20000, sizeK: 12 },
      { label: "the file whose data fill one part more than a plain division", name: "LETTER.DOC", size: 24539, sizeK: 12 },
      { label: "a long name at 2 K", name: "LONGNAME.TAR.GZ", size: 150000, sizeK: 2 },
      { label: "a name in UTF-8, cut to six bytes at a character's start", name: "RÉSUMÉ.TXT", size: 30000, sizeK: 12 },
    ];
    for (const cut of cuts) {
      it(`cuts ${cut.label} into the parts cutpart writes, byte for byte`, async () => {
        const page = session.page;
        const { folder, path } = sourceFile(cut.name, cut.size);
        const { done } = await cutInPage(session, path, cut.sizeK);
        assert.match(done.kind, /\bnotice\b/, done.text);
        const cli = run(folder, "cutpart", ["-filesize", String(cut.sizeK), cut.name]);
        const expected = filesIn(folder, (file) => file !== cut.name);
        assert.equal(done.text, `Cut into ${expected.length} parts, ${expected[0].name} to ` +
          `${expected[expected.length - 1].name}: the browser is now saving them into your downloads.`);
        const written = await downloadedFiles(session.browser, expected.length);
        assert.deepEqual(written.map((part) => part.name), expected.map((part) => part.name));
        for (let i = 0; i < expected.length; i++) {
          assert.ok(written[i].bytes.equals(expected[i].bytes), `${expected[i].name} differs`);
        }
        assert.equal(await page.$eval("#cut-transcript", (e) => e.textContent), cli.stdout + cli.stderr);
      });
    }

    // 34,000,000 bytes need 33753 parts of 1 K, more than the 32767 a set holds; at 2 K they fit.
    // A set that small a size makes has some 32767 parts: the proposal is judged, not cut.
    it("proposes the smallest part size that holds the file in one set, the one cutpart names", async () => {
      const page = session.page;
      const { folder, path } = sourceFile("BIG.DAT", 34_000_000);
      const refusal = run(folder, "cutpart", ["-filesize", "1", "BIG.DAT"]).stderr;
      const named = Number(/give -filesize a value from (\d+) to 32767\./.exec(refusal)[1]);
      await pickSource(page, path);
      const smallest = await page.$eval("#cut-size-choice", (e) =>
        [...e.options].filter((option) => / the smallest that fits one set$/.test(option.text)).map((option) => option.value));
      assert.deepEqual(smallest, [String(named)]);
      // The default part size fits too, and is proposed.
      assert.equal(await page.$eval("#cut-size", (e) => e.value), String(Math.max(named, 12)));
    });

    // What each proposed size is for, with the most bytes a part of it may take there: a
    // diskette's free space, or a mail limit of N MB once the part is in base64 with a line
    // end (CR LF) every 76 characters.
    const limits = [
      { words: /a 1\.44 MB diskette$/, fits: (bytes) => bytes <= 1_457_664 },
      { words: /a mail of up to (\d+) MB$/, fits: (bytes, megabytes) => {
        const encoded = 4 * Math.ceil(bytes / 3);
        return encoded + 2 * Math.ceil(encoded / 76) <= megabytes * 1_000_000;
      } },
    ];
    it("proposes sizes that fit what they are named for: a diskette, a mail once in base64", async () => {
      const page = session.page;
      await pickSource(page, sourceFile("LETTER.DOC", 30000).path);
      const options = await page.$$eval("#cut-size-choice option", (all) => all.map((o) => ({ value: o.value, text: o.text })));
      const named = options.filter((option) => limits.some((limit) => limit.words.test(option.text)));
      assert.ok(named.length >= 3, JSON.stringify(options));
      for (const option of named) {
        assert.ok(option.text.startsWith(`${option.value} K, `), option.text);
        const limit = limits.find((each) => each.words.test(option.text));
        const megabytes = Number((limit.words.exec(option.text)[1]) || 0);
        assert.ok(limit.fits(Number(option.value) * 1024, megabytes), `${option.text}: a part does not fit`);
      }
    });

    const refusals = [
      { label: "a file that needs more parts than a set holds", name: "BIG.DAT", size: 34_000_000, sizeK: 1, kind: "refused",
        words: () => "At 1 K, BIG.DAT needs more parts than a set holds: give a part size of 2 K or more." },
      { label: "a file no larger than one part", name: "SMALL.TXT", size: 12288, sizeK: 12, kind: "notice",
        words: () => "Nothing to cut: SMALL.TXT is no larger than one part of 12 K." },
    ];
    for (const refused of refusals) {
      it(`writes nothing for ${refused.label}, and says so in plain words and in cutpart's`, async () => {
        const page = session.page;
        const { folder, path } = sourceFile(refused.name, refused.size);
        const cli = run(folder, "cutpart", ["-filesize", String(refused.sizeK), refused.name]);
        assert.equal(filesIn(folder).length, 1);
        const { done } = await cutInPage(session, path, refused.sizeK);
        assert.match(done.kind, new RegExp(`\\b${refused.kind}\\b`));
        assert.equal(done.text, refused.words());
        assert.equal(await page.$eval("#cut-transcript", (e) => e.textContent), cli.stdout + cli.stderr);
        await new Promise((wait) => setTimeout(wait, 500));
        assert.deepEqual(readdirSync(session.browser.downloads), []);
        assert.equal(await page.$eval("#cut-progress-line", (e) => e.hidden), true);
      });
    }

    // Values the splitter would read by their low 16 bits (99999 K as 34463 K, 65537 K as 1 K),
    // and values that are no whole number of K.
    for (const typed of ["99999", "65537", "32768", "0", "-5", "12.5", "1e3", "twelve", ""]) {
      it(`refuses the part size "${typed}" in words, and cuts nothing`, async () => {
        const page = session.page;
        const { path } = sourceFile("LETTER.DOC", 30000);
        const { done } = await cutInPage(session, path, typed);
        assert.match(done.kind, /\brefused\b/);
        assert.equal(done.text, "The part size must be a whole number of K from 1 to 32767: parts are at most that large.");
        assert.equal(await page.$eval("#cut-transcript", (e) => e.textContent), "");
        await new Promise((wait) => setTimeout(wait, 300));
        assert.deepEqual(readdirSync(session.browser.downloads), []);
      });
    }

    // Chromium drops a page's downloads beyond about ten a second: every part must still arrive,
    // the ones numbered from 100 on too.
    it("delivers every part of a cut of more than a hundred parts to the disk, byte for byte", async () => {
      const { folder, path } = sourceFile("MANY.BIN", 120_000);
      const { done } = await cutInPage(session, path, 1);
      run(folder, "cutpart", ["-filesize", "1", "MANY.BIN"]);
      const expected = filesIn(folder, (file) => file !== "MANY.BIN");
      assert.ok(expected.length > 100, `${expected.length} parts`);
      assert.match(done.text, new RegExp(`^Cut into ${expected.length} parts, MANY01\\.spt to MANY${expected.length}\\.spt`));
      const written = await downloadedFiles(session.browser, expected.length, 120000);
      assert.deepEqual(written.map((part) => part.name), expected.map((part) => part.name));
      for (let i = 0; i < expected.length; i++) {
        assert.ok(written[i].bytes.equals(expected[i].bytes), `${expected[i].name} differs`);
      }
    });

    it("takes the largest part size, 32767 K", async () => {
      const { folder, path } = sourceFile("LARGE.BIN", 32767 * 1024 + 5);
      const { done } = await cutInPage(session, path, 32767);
      assert.match(done.text, /^Cut into 2 parts, LARGE01\.spt to LARGE02\.spt/);
      run(folder, "cutpart", ["-filesize", "32767", "LARGE.BIN"]);
      const written = await downloadedFiles(session.browser, 2, 120000);
      assert.deepEqual(written.map((part) => part.bytes.length), filesIn(folder, (f) => f !== "LARGE.BIN").map((p) => p.bytes.length));
    });
  });
}
