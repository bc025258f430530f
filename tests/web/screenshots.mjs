// Takes the page's pictures that a person looks at before a release (a rebuild done, a set
// refused, a cut done, a cut refused), in each browser: node tests/web/screenshots.mjs FOLDER.
import { mkdirSync } from "node:fs";
import { join } from "node:path";
import { BROWSERS, chooseFiles, dropFiles, openPage, shown, startBrowser } from "./browser.mjs";
import { cutSet, freshFolder, sampleBytes } from "./programs.mjs";
import { writeFileSync } from "node:fs";

const folder = process.argv[2] || "build-web/screenshots";
mkdirSync(folder, { recursive: true });

async function picture(page, name) {
  await page.screenshot({ path: join(folder, name), fullPage: true });
}

for (const browserName of BROWSERS) {
  const browser = await startBrowser(browserName);
  const page = await openPage(browser.browser);
  await page.setViewport({ width: 900, height: 800 });
  const letter = cutSet("LETTER.DOC", 30000).parts;

  await dropFiles(page, "#join-drop", letter);
  await shown(page, "#join-verdict");
  await page.click("#join-download");
  await shown(page, "#join-done");
  await picture(page, `${browserName}-rebuilt.png`);

  await dropFiles(page, "#join-drop", letter.filter((part) => part.name !== "LETTER02.spt"));
  await shown(page, "#join-verdict");
  await picture(page, `${browserName}-refused.png`);

  await page.click("#show-cut");
  const source = join(freshFolder(), "REPORT.TXT");
  writeFileSync(source, sampleBytes(300000));
  await chooseFiles(page, "#cut-file", [source]);
  await page.waitForFunction(() => !document.getElementById("cut-settings").hidden);
  await page.click("#cut-download");
  await shown(page, "#cut-done");
  await picture(page, `${browserName}-cut.png`);

  await page.$eval("#cut-size", (e) => { e.value = "2"; });
  await page.click("#cut-download");
  await shown(page, "#cut-done");
  await picture(page, `${browserName}-cut-refused.png`);
  await browser.close();
}
