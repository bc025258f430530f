// The cut in the page, in each browser, against cutpart: the same part files byte for byte, the
// same console lines, the size it proposes, and its refusals in the splitter's words.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { join } from "node:path";
import { readdirSync, writeFileSync } from "node:fs";
import { BROWSERS, pageSession, chooseFiles, clearDownloads, downloadedFiles, shown } from "./browser.mjs";
import { filesIn, freshFolder, run, sampleBytes } from "./programs.mjs";

// A source of `size` bytes named `name` in a new folder; gives the folder and the source's path.
function sourceFile(name, size) {
  const folder = freshFolder();
  writeFileSync(join(folder, name), sampleBytes(size, 3));
  return { folder, path: join(folder, name) };
}

async function cutInPage(session, path, sizeK) {
  const page = session.page;
  await chooseFiles(page, "#cut-file", [path]);
  await page.waitForFunction(() => !document.getElementById("cut-settings").hidden);
  const proposed = await page.$eval("#cut-size", (e) => e.value);
  if (sizeK !== undefined) {
    await page.$eval("#cut-size", (e, value) => { e.value = value; }, String(sizeK));
  }
  clearDownloads(session.browser);
  await page.click("#cut-download");
  return { proposed: Number(proposed), done: await shown(page, "#cut-done") };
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
        assert.match(done.kind, /\bgood\b/, done.text);
        const cli = run(folder, "cutpart", ["-filesize", String(cut.sizeK), cut.name]);
        const expected = filesIn(folder, (file) => file !== cut.name);
        const written = await downloadedFiles(session.browser, expected.length);
        assert.deepEqual(written.map((part) => part.name), expected.map((part) => part.name));
        for (let i = 0; i < expected.length; i++) {
          assert.ok(written[i].bytes.equals(expected[i].bytes), `${expected[i].name} differs`);
        }
        assert.equal(await page.$eval("#cut-transcript", (e) => e.textContent), cli.stdout + cli.stderr);
      });
    }

    it("proposes the smallest part size that holds the file in 99 parts, the size cutpart names", async () => {
      const { folder, path } = sourceFile("BIG.DAT", 3_000_000);
      const refusal = run(folder, "cutpart", ["BIG.DAT"]).stderr;
      const named = Number(/give -filesize (\d+) or more/.exec(refusal)[1]);
      const { proposed, done } = await cutInPage(session, path);
      assert.equal(proposed, named);
      assert.match(done.kind, /\bgood\b/);
      run(folder, "cutpart", ["-filesize", String(proposed), "BIG.DAT"]);
      const expected = filesIn(folder, (file) => file !== "BIG.DAT");
      assert.ok(expected.length <= 99 && expected.length > 90, `${expected.length} parts`);
      const written = await downloadedFiles(session.browser, expected.length, 120000);
      assert.deepEqual(written.map((part) => part.name), expected.map((part) => part.name));
      for (let i = 0; i < expected.length; i++) {
        assert.ok(written[i].bytes.equals(expected[i].bytes), `${expected[i].name} differs`);
      }
    });

    const refusals = [
      { label: "a file that needs more than 99 parts", name: "BIG.DAT", size: 3_000_000, sizeK: 12, kind: "refused" },
      { label: "a file no larger than one part", name: "SMALL.TXT", size: 12288, sizeK: 12, kind: "notice" },
    ];
    for (const refused of refusals) {
      it(`writes nothing for ${refused.label}, in cutpart's words`, async () => {
        const page = session.page;
        const { folder, path } = sourceFile(refused.name, refused.size);
        const cli = run(folder, "cutpart", ["-filesize", String(refused.sizeK), refused.name]);
        assert.equal(filesIn(folder).length, 1);
        const { done } = await cutInPage(session, path, refused.sizeK);
        assert.match(done.kind, new RegExp(`\\b${refused.kind}\\b`));
        assert.equal(await page.$eval("#cut-transcript", (e) => e.textContent), cli.stdout + cli.stderr);
        await new Promise((wait) => setTimeout(wait, 500));
        assert.deepEqual(readdirSync(session.browser.downloads), []);
        assert.equal(await page.$eval("#cut-progress-line", (e) => e.hidden), true);
      });
    }
  });
}
