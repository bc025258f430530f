// Marks a function that the page calls in the WebAssembly module, under its own name.
#pragma once

#define WEB_EXPORT(name) extern "C" __attribute__((export_name(#name)))
