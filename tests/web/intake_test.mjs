// How files come into the page, in each browser: a drop anywhere on the window, a folder the
// browser cannot read from a drop, two dropped files of one name, the same files picked again,
// hundreds of files at once, and names that could reorder the text around them.
import assert from "node:assert/strict";
import { describe, it } from "node:test";
import { join } from "node:path";
import {
  BROWSERS, pageSession, chooseFiles, clearDownloads, downloadedFiles, dropAndExamine, dropFromDisk, folderOfFiles,
  freshResult,
} from "./browser.mjs";
import { cutSet, sampleBytes } from "./programs.mjs";

// A set of 1,000 parts of 1 K (part numbers from 100 on in three digits, 1000 in four): its
// parts carry 1001 to 1006 bytes of data each, the last 933 bytes.
function setOfAThousandParts() {
  return cutSet("THOUSA.BIN", 1006000, ["-filesize", "1"]);
}

for (const browserName of BROWSERS) {
  describe(`files into the page in ${browserName}`, () => {
    const session = pageSession(browserName);
    const chromium = browserName === "chromium";

    it("takes files dropped beside the drop zone, and the page stays", async () => {
      const page = session.page;
      const { parts } = cutSet("LETTER.DOC", 30000);
      const before = page.url();
      const verdict = await freshResult(page, "#join-verdict", async () => {
        if (chromium) {
          const folder = folderOfFiles(parts);
          await dropFromDisk(page, "h1", parts.map((part) => join(folder, part.name)));
        } else {
          await page.evaluate(() => {
            const event = new Event("drop", { bubbles: true, cancelable: true });
            Object.defineProperty(event, "dataTransfer", { value: { items: [], files: [] } });
            document.querySelector("h1").dispatchEvent(event);
            window.droppedBesideWasHandled = event.defaultPrevented;
          });
          await dropAndExamine(page, parts);
        }
      });
      assert.match(verdict.text, /rebuilds LETTER\.DOC/);
      assert.equal(page.url(), before);
      if (!chromium) {
        assert.equal(await page.evaluate(() => window.droppedBesideWasHandled), true);
      }
    });

    // A page opened from disk may not read a dropped folder in Chromium (an EncodingError).
    it("says so when a dropped folder cannot be read, and what to do", { skip: !chromium }, async () => {
      const page = session.page;
      const { parts } = cutSet("LETTER.DOC", 30000);
      const folder = folderOfFiles(parts.map((part) => ({ name: `letters/${part.name}`, bytes: part.bytes })));
      const verdict = await freshResult(page, "#join-verdict", () => dropFromDisk(page, "#join-drop", [join(folder, "letters")]));
      assert.match(verdict.kind, /\brefused\b/);
      assert.deepEqual(verdict.sentences, [
        "Drop or pick the part files of a set: their names end in 01, 02, and so on, like REPORT01.spt.",
        "The folder letters could not be read from a drop in this browser: pick it with “Pick a folder…”, or drop " +
          "the files it holds.",
      ]);
    });

    it("refuses to mix two dropped files of one name, from two folders, into one set", async () => {
      const page = session.page;
      const january = cutSet("DATA.BIN", 30000, [], 21);
      const february = cutSet("DATA.BIN", 30000, [], 22);
      const verdict = await freshResult(page, "#join-verdict", async () => {
        if (chromium) {
          await dropFromDisk(page, "#join-drop", [
            ...january.parts.map((part) => join(january.folder, part.name)), join(february.folder, "DATA02.spt")]);
        } else {
          await dropAndExamine(page, [...january.parts, february.parts[1]]);
        }
      });
      assert.match(verdict.kind, /\brefused\b/);
      // Chromium hands the second file over as "DATA02 (1).spt".
      assert.deepEqual(verdict.sentences, [chromium
        ? "DATA02 (1).spt begins as a part of this set but is not named as one, and the page cannot tell which " +
          "files belong: keep only the parts under their own names, or drop the folder that holds the set."
        : "Two of the files are named DATA02.spt, and the page cannot tell which belongs to this set: keep only " +
          "the right one, or drop the folder that holds the set."]);
      assert.equal(await page.$eval("#join-actions", (e) => e.hidden), true);
    });

    it("takes the same files picked again after others", async () => {
      const page = session.page;
      const letter = cutSet("LETTER.DOC", 30000);
      const paths = letter.parts.map((part) => join(letter.folder, part.name));
      assert.match((await freshResult(page, "#join-verdict", () => chooseFiles(page, "#join-files", paths))).text,
        /rebuilds LETTER\.DOC/);
      assert.match((await dropAndExamine(page, cutSet("OTHER.TXT", 30000).parts)).text, /rebuilds OTHER\.TXT/);
      assert.equal(await page.$eval("#join-files", (e) => e.value), "");
      assert.match((await freshResult(page, "#join-verdict", () => chooseFiles(page, "#join-files", paths))).text,
        /rebuilds LETTER\.DOC/);
    });

    it("takes a drop of hundreds of files at once", async () => {
      const page = session.page;
      const { parts } = cutSet("MANY.BIN", 99000, ["-filesize", "1"]);
      assert.equal(parts.length, 99);
      const others = Array.from({ length: 250 }, (_, i) => ({ name: `note${i}.txt`, bytes: sampleBytes(20, i + 1) }));
      const verdict = await dropAndExamine(page, [...others, ...parts]);
      assert.match(verdict.kind, /\bgood\b/);
      assert.match(verdict.text, /^All 99 parts are in place/);
      assert.deepEqual(verdict.sentences, ["note0.txt is not a part file: it is left out.",
        "note1.txt is not a part file: it is left out.", "note2.txt is not a part file: it is left out.",
        "247 other files are no part files: they are left out."]);
    });

    // Sets of more than 99 parts number their parts from 100 on in as many digits as they need.
    const thousand = setOfAThousandParts();
    it("rebuilds a set of 1,000 parts picked at once", async () => {
      const page = session.page;
      assert.equal(thousand.parts.length, 1000);
      const paths = thousand.parts.map((part) => join(thousand.folder, part.name));
      const verdict = await freshResult(page, "#join-verdict", () => chooseFiles(page, "#join-files", paths), 120000);
      assert.match(verdict.text, /^All 1000 parts are in place and every header checks/);
      clearDownloads(session.browser);
      await page.click("#join-download");
      const written = await downloadedFiles(session.browser, 1, 120000);
      assert.deepEqual(written.map((file) => file.name), ["THOUSA.BIN"]);
      assert.ok(written[0].bytes.equals(thousand.source));
    });

    it("shows every name isolated, so that no name reorders the words around it", async () => {
      const page = session.page;
      const name = "invoice\u202Efdp.exe";
      const verdict = await dropAndExamine(page, [{ name, bytes: sampleBytes(100) }]);
      assert.deepEqual(verdict.sentences[1], `${name} is not a part file.`);
      const isolated = await page.$$eval("#join-verdict li:nth-child(2) > *", (elements) =>
        elements.map((element) => [element.tagName, element.textContent]));
      assert.deepEqual(isolated, [["BDI", name]]);
    });
  });
}
