// Rebuilds a set of 1 GiB (33 parts at -filesize 32767) in the browser page, in headless
// Chromium and Firefox, against sewpart on the same set: the time from the click to the whole
// file on disk (the download, or the file saved), and the peak memory of the browser's
// processes over the idle page with the parts picked.
//
//   node bench/web_join.mjs [SIZE_MIB]        (after tests/web/run.sh has built the page and
//                                              web/node_modules; PARTSET_BIN names the programs)
import { execFileSync } from "node:child_process";
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";
import { BIN, BROWSERS, chooseFiles, openPage, servePage, shown, startBrowser } from "../tests/web/browser.mjs";

const sizeMiB = Number(process.argv[2] || 1024);
const work = mkdtempSync(join(tmpdir(), "partset-web-bench-"));
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// Resident memory of a process and all its descendants, in bytes.
function treeResident(rootPid) {
  const parents = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "latin1");
      parents.set(Number(entry), Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]));
    } catch { /* gone */ }
  }
  let total = 0;
  const pending = [rootPid];
  while (pending.length > 0) {
    const pid = pending.pop();
    try {
      const status = readFileSync(`/proc/${pid}/status`, "latin1");
      total += Number(/VmRSS:\s+(\d+)/.exec(status)?.[1] || 0) * 1024;
    } catch { /* gone */ }
    for (const [child, parent] of parents) {
      if (parent === pid) pending.push(child);
    }
  }
  return total;
}

// A source of random bytes, cut into its set; cutpart ends a finished split with status 1.
function makeSet() {
  execFileSync("dd", ["if=/dev/urandom", `of=${join(work, "BIG.BIN")}`, "bs=1M", `count=${sizeMiB}`, "status=none"]);
  try {
    execFileSync(join(BIN, "cutpart"), ["-filesize", "32767", "BIG.BIN"], { cwd: work, stdio: "ignore" });
  } catch { /* cutpart ends a finished split with status 1 */ }
}

function timeSewpart() {
  const times = [];
  for (let i = 0; i < 3; i++) {
    rmSync(join(work, "BIG.BIN"), { force: true });
    const start = performance.now();
    execFileSync(join(BIN, "sewpart"), ["BIG01.spt"], { cwd: work, stdio: "ignore" });
    times.push((performance.now() - start) / 1000);
  }
  return Math.min(...times);
}

async function waitForDownload(folder, name, size) {
  const path = join(folder, name);
  for (;;) {
    if (existsSync(path) && statSync(path).size === size &&
        !readdirSync(folder).some((file) => /\.(crdownload|part)$/.test(file))) {
      return;
    }
    await sleep(50);
  }
}

// Samples the resident memory of the browser's processes until stop() gives the peak.
function memorySampler(pid) {
  const idle = treeResident(pid);
  let peak = idle;
  const timer = setInterval(() => { peak = Math.max(peak, treeResident(pid)); }, 100);
  return { idle, stop() { clearInterval(timer); return peak; } };
}

// Chromium's "Save as…": the page writes through createWritable into the file the picker gives;
// a file of the private storage (on disk, in the profile) stands in for the picker's.
async function benchSaveAs(parts, size) {
  const browser = await startBrowser("chromium");
  const server = await servePage();
  const page = await openPage(browser.browser, server.url);
  await chooseFiles(page, "#join-files", parts);
  await shown(page, "#join-verdict");
  await page.evaluate(async () => {
    const root = await navigator.storage.getDirectory();
    const handle = await root.getFileHandle("SAVED.BIN", { create: true });
    window.showSaveFilePicker = async () => handle;
  });
  await sleep(1000);
  const memory = memorySampler(browser.browser.process().pid);
  const start = performance.now();
  await page.click("#join-save");
  await shown(page, "#join-done");
  const seconds = (performance.now() - start) / 1000;
  const peak = memory.stop();
  const verdict = await page.$eval("#join-done", (e) => e.textContent);
  const saved = await page.evaluate(async () =>
    (await (await (await navigator.storage.getDirectory()).getFileHandle("SAVED.BIN")).getFile()).size);
  if (saved !== size) {
    throw new Error(`the saved file holds ${saved} bytes`);
  }
  await browser.close();
  server.close();
  return { seconds, overIdleMiB: (peak - memory.idle) / 1048576, verdict };
}

async function benchBrowser(name, parts, size) {
  const browser = await startBrowser(name);
  const page = await openPage(browser.browser);
  await chooseFiles(page, "#join-files", parts);
  await shown(page, "#join-verdict");
  await sleep(1000);
  const memory = memorySampler(browser.browser.process().pid);
  const start = performance.now();
  await page.click("#join-download");
  await shown(page, "#join-done");
  const written = (performance.now() - start) / 1000;
  await waitForDownload(browser.downloads, "BIG.BIN", size);
  const seconds = (performance.now() - start) / 1000;
  const peak = memory.stop();
  const verdict = await page.$eval("#join-done", (e) => e.textContent);
  execFileSync("cmp", [reference, join(browser.downloads, "BIG.BIN")]);
  await browser.close();
  return { seconds, written, overIdleMiB: (peak - memory.idle) / 1048576, idleMiB: memory.idle / 1048576, verdict };
}

makeSet();
const size = statSync(join(work, "BIG.BIN")).size;
const parts = readdirSync(work).filter((file) => file.endsWith(".spt")).sort().map((file) => join(work, file));
const cli = timeSewpart();
const reference = join(work, "REFERENCE.BIN");
execFileSync("mv", [join(work, "BIG.BIN"), reference]);
console.log(`set: ${sizeMiB} MiB in ${parts.length} parts; sewpart: ${cli.toFixed(2)} s (best of 3)`);
if (BROWSERS.includes("chromium")) {
  const result = await benchSaveAs(parts, size);
  console.log(`chromium, "Save as…" (createWritable into a file of the private storage, on disk): ` +
    `${result.seconds.toFixed(2)} s (${(result.seconds / cli).toFixed(1)}x sewpart), ` +
    `${result.overIdleMiB.toFixed(0)} MiB over the idle page; ${result.verdict}`);
}
for (const name of BROWSERS) {
  const result = await benchBrowser(name, parts, size);
  console.log(`${name}: ${result.seconds.toFixed(2)} s to the file on disk (${(result.seconds / cli).toFixed(1)}x sewpart; ` +
    `the page done after ${result.written.toFixed(2)} s), ${result.overIdleMiB.toFixed(0)} MiB over the idle page ` +
    `(${result.idleMiB.toFixed(0)} MiB); ${result.verdict}`);
}
rmSync(work, { recursive: true, force: true });
