// Takes the page's pictures that a person looks at before a release, in each browser:
// node tests/web/screenshots.mjs FOLDER. The states: a set checked against its list and handed
// to the download, a set with several problems (the joiner's words opened below), a choice
// between two sets of one name in two folders, a set repaired from its recovery files and one
// that they cannot repair, a check under way, a cut handed to the download,
// a part size refused, a cut refused.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { BROWSERS, chooseFiles, dropAndExamine, freshResult, giveFolder, openPage, shown, startBrowser } from "./browser.mjs";
import { cutSet, freshFolder, sampleBytes } from "./programs.mjs";

const folder = process.argv[2] || "build-web/screenshots";
mkdirSync(folder, { recursive: true });

// `file` with its middle byte changed.
function changedByte(file) {
  const bytes = Buffer.from(file.bytes);
  bytes[Math.floor(bytes.length / 2)] ^= 0x5a;
  return { name: file.name, bytes };
}

async function picture(page, name) {
  await page.screenshot({ path: join(folder, name), fullPage: true });
}

// Opens every <details> and waits for the next frame, so that the picture's height takes the
// opened text in (Chromium measured the page before it otherwise, and cut the picture short).
function openDetails(page) {
  return page.evaluate(() => {
    document.querySelectorAll("details").forEach((details) => { details.open = true; });
    return new Promise((drawn) => requestAnimationFrame(() => requestAnimationFrame(drawn)));
  });
}

for (const browserName of BROWSERS) {
  const browser = await startBrowser(browserName);
  const page = await openPage(browser.browser);
  await page.setViewport({ width: 900, height: 800 });

  const letter = cutSet("LETTER.DOC", 30000, ["-checksum"]);
  await dropAndExamine(page, [...letter.parts, { name: "LETTER.DOC", bytes: letter.source }]);
  await freshResult(page, "#join-done", () => page.click("#join-download"));
  await picture(page, `${browserName}-rebuild-handed-to-download.png`);

  const photos = cutSet("PHOTOS.ZIP", 80000, ["-filesize", "10"]).parts;
  const foreign = cutSet("PHOTOS.TAR", 80000, ["-filesize", "10"], 3).parts;
  const damaged = photos.filter((part) => part.name !== "PHOTOS04.spt")
    .map((part) => (part.name === "PHOTOS06.spt" ? { name: part.name, bytes: part.bytes.subarray(0, 9000) } : part))
    .map((part) => (part.name === "PHOTOS07.spt" ? foreign[6] : part));
  await dropAndExamine(page, [...damaged, { name: "holiday.jpg", bytes: sampleBytes(300, 4) }]);
  await openDetails(page);
  await picture(page, `${browserName}-refused.png`);

  // A set repaired from its recovery files (part 02 lost, part 03 changed, recovery file 1
  // damaged), and one with a loss too many.
  const recovered = cutSet("LETTER.DOC", 30000, ["-recovery", "3"], 6).parts
    .filter((part) => part.name !== "LETTER.DOC" && part.name !== "LETTER02.spt")
    .map((part) => (part.name === "LETTER03.spt" || part.name === "LETTER.rec01" ? changedByte(part) : part));
  await dropAndExamine(page, recovered);
  await openDetails(page);
  await picture(page, `${browserName}-repaired-from-recovery-files.png`);
  await dropAndExamine(page, recovered.map((part) => (part.name === "LETTER01.spt" ? changedByte(part) : part)));
  await openDetails(page);
  await picture(page, `${browserName}-repair-refused.png`);

  const january = cutSet("REPORT.TXT", 30000, [], 11).parts;
  const february = cutSet("REPORT.TXT", 30000, [], 12).parts;
  await giveFolder(page, [
    ...january.filter((part) => part.name !== "REPORT03.spt").map((part) => ({ name: `reports/january/${part.name}`, bytes: part.bytes })),
    ...february.map((part) => ({ name: `reports/february/${part.name}`, bytes: part.bytes })),
  ]);
  await freshResult(page, "#join-verdict", () => page.select("#join-choice", "1"));
  await picture(page, `${browserName}-two-sets-in-folders.png`);

  const large = cutSet("LARGE.BIN", 120 * 1048576, ["-filesize", "8192", "-checksum"], 31);
  await page.$eval("#join-verdict", (element) => { element.hidden = true; });
  await chooseFiles(page, "#join-files", large.parts.map((part) => join(large.folder, part.name)));
  await page.waitForFunction(() => document.getElementById("join-check-progress").value > 0, { polling: 5, timeout: 30000 });
  await picture(page, `${browserName}-checking.png`);
  await shown(page, "#join-verdict", 60000);

  await page.click("#show-cut");
  const source = join(freshFolder(), "REPORT.TXT");
  writeFileSync(source, sampleBytes(300000));
  await chooseFiles(page, "#cut-file", [source]);
  await page.waitForFunction(() => !document.getElementById("cut-settings").hidden);
  await freshResult(page, "#cut-done", () => page.click("#cut-download"));
  await picture(page, `${browserName}-cut.png`);

  await page.$eval("#cut-size", (e) => { e.value = "99999"; });
  await freshResult(page, "#cut-done", () => page.click("#cut-download"));
  await picture(page, `${browserName}-cut-size-refused.png`);

  await page.$eval("#cut-size", (e) => { e.value = "2"; });
  await freshResult(page, "#cut-done", () => page.click("#cut-download"));
  await openDetails(page);
  await picture(page, `${browserName}-cut-refused.png`);
  await browser.close();
}
