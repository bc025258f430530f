// Runs a WebAssembly program of the web build (the unit tests) under Node's WASI, as the
// build's emulator: node tests/web/wasi_run.mjs PROGRAM [ARGUMENTS...]. The page's host
// functions answer as a page holding no files would; console text goes to Node's streams.
import { readFileSync, writeSync } from "node:fs";
import { WASI } from "node:wasi";
import process from "node:process";

const [program, ...programArguments] = process.argv.slice(2);
const wasi = new WASI({
  version: "preview1",
  args: [program, ...programArguments],
  env: {},
  returnOnExit: true,
});

let memory = null;
const noFile = () => -1;
const host = {
  open: noFile,
  read: noFile,
  write: noFile,
  size: noFile,
  seek: () => 0,
  copy: () => 0,
  close: () => 0,
  identity: noFile,
  identity_of_path: noFile,
  console(stream, text, length) {
    writeSync(stream, new Uint8Array(memory.buffer, text, length));
    return 1;
  },
};

const module = new WebAssembly.Module(readFileSync(program));
const instance = new WebAssembly.Instance(module, {
  wasi_snapshot_preview1: wasi.wasiImport,
  partset_host: host,
});
memory = instance.exports.memory;
process.exitCode = wasi.start(instance);
