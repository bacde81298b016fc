#!/usr/bin/env node
// Writes NAME.gz and NAME.br beside each file given, at the strongest settings (the build
// runs this once; scripts/web-serve.cjs sends the copies to browsers that take them). A copy
// that would not be smaller than its file is not written, and an old one is removed.
//   scripts/web-compress.cjs FILE...
'use strict';
const fs = require('fs');
const zlib = require('zlib');

for (const file of process.argv.slice(2)) {
  const bytes = fs.readFileSync(file);
  const copies = {
    '.gz': zlib.gzipSync(bytes, { level: 9 }),
    '.br': zlib.brotliCompressSync(bytes, {
      params: {
        [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
        [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
      },
    }),
  };
  for (const [suffix, packed] of Object.entries(copies)) {
    if (packed.length < bytes.length) {
      fs.writeFileSync(file + suffix, packed);
    } else {
      fs.rmSync(file + suffix, { force: true });
    }
  }
}
