// Decodes a received notice the way browsers and mail programs read ISO-2022-JP: with the
// WHATWG decoder (Node's TextDecoder), in its strict form, which refuses any byte sequence the
// encoding does not allow. Prints one JSON object: subject, from_name (the display name),
// body, transfer_encoding and eight_bit (whether any byte of the message is 8-bit).
//
//   node whatwg_decode.js MESSAGE_FILE
'use strict';
const fs = require('fs');

const raw = fs.readFileSync(process.argv[2]);
const text = raw.toString('latin1');
const split = text.indexOf('\r\n\r\n');
if (split < 0) throw new Error('no header/body separator');

// Header lines, unfolded.
const headers = {};
for (const line of text.slice(0, split).replace(/\r\n[ \t]/g, ' ').split('\r\n')) {
  const colon = line.indexOf(':');
  if (colon > 0) headers[line.slice(0, colon).toLowerCase()] = line.slice(colon + 1).trim();
}

const strict = () => new TextDecoder('iso-2022-jp', { fatal: true });

// RFC 2047 words; white space between two adjacent encoded words is dropped.
function decodeWords(value) {
  return value
    .replace(/\?=\s+=\?/g, '?==?')
    .replace(/=\?([^?]+)\?([BbQq])\?([^?]*)\?=/g, (_, charset, enc, data) => {
      if (charset.toLowerCase() !== 'iso-2022-jp' || enc.toUpperCase() !== 'B')
        throw new Error('unexpected encoded word: ' + charset + ' ' + enc);
      return strict().decode(Buffer.from(data, 'base64'));
    });
}

const from = headers['from'] || '';
const lt = from.lastIndexOf('<');
const result = {
  subject: decodeWords(headers['subject'] || ''),
  from_name: decodeWords(lt >= 0 ? from.slice(0, lt).trim() : ''),
  body: strict().decode(raw.subarray(Buffer.byteLength(text.slice(0, split + 4), 'latin1'))),
  transfer_encoding: (headers['content-transfer-encoding'] || '').toLowerCase(),
  content_type: headers['content-type'] || '',
  eight_bit: raw.some((b) => b >= 0x80),
};
process.stdout.write(JSON.stringify(result));
