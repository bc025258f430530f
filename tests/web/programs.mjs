// The command-line programs of the native build, run in a fresh folder: the reference the page
// is held to, byte for byte and word for word.
import { spawnSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { BIN } from "./browser.mjs";

export function freshFolder() {
  return mkdtempSync(join(tmpdir(), "partset-web-"));
}

// Runs `program` (cutpart or sewpart) in `folder`; gives status, standard output and error.
export function run(folder, program, args) {
  const done = spawnSync(join(BIN, program), args, { cwd: folder, encoding: "utf8" });
  return { status: done.status, stdout: done.stdout, stderr: done.stderr };
}

// Bytes that look like a file: deterministic for a seed, not compressible.
export function sampleBytes(size, seed = 1) {
  const bytes = Buffer.alloc(size);
  let state = seed >>> 0 || 1;
  for (let i = 0; i < size; i++) {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    bytes[i] = state & 0xff;
  }
  return bytes;
}

// Cuts a source of `size` bytes named `name` with `cutpart` (extra arguments first) in a new
// folder; gives the folder and the part files in it, each { name, bytes }.
export function cutSet(name, size, args = [], seed = 1) {
  const folder = freshFolder();
  writeFileSync(join(folder, name), sampleBytes(size, seed));
  const cut = run(folder, "cutpart", [...args, name]);
  if (cut.stderr.includes("Fatal error")) {
    throw new Error(`cutpart refused the sample: ${cut.stderr}`);
  }
  return { folder, source: readFileSync(join(folder, name)), parts: filesIn(folder, (file) => file !== name) };
}

export function filesIn(folder, keep = () => true) {
  return readdirSync(folder)
    .filter(keep)
    .sort()
    .map((file) => ({ name: file, bytes: readFileSync(join(folder, file)) }));
}

// Writes `files` (each { name, bytes }) into a new folder and gives it.
export function folderWith(files) {
  const folder = freshFolder();
  for (const file of files) {
    writeFileSync(join(folder, file.name), file.bytes);
  }
  return folder;
}

// A set whose every header carries `nameField`, cut from `data` at 12288-byte parts, as the
// splitter would write it (for names the splitter itself does not write).
export function handMadeSet(baseName, nameField, data) {
  const first = Buffer.from(`Split:${nameField}=2=0|`, "utf8");
  const second = Buffer.from(`Sp:${nameField}=02|`, "utf8");
  const firstData = 12288 - first.length;
  return [
    { name: `${baseName}01.spt`, bytes: Buffer.concat([first, data.subarray(0, firstData)]) },
    { name: `${baseName}02.spt`, bytes: Buffer.concat([second, data.subarray(firstData)]) },
  ];
}
