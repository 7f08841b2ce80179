// Release-note files: UTF-8 when the bytes are valid UTF-8, else IBM code page 437 with its
// graphic forms (the smileys, arrows and box pieces ANSI art is drawn with).

export type NfoEncoding = 'utf-8' | 'cp437';

/** 0x00..0x1F as the code page draws them (0x00, tab and the line ends are handled apart). */
const LOW = '\u0000☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼';
/** 0x80..0xFF. */
const HIGH =
	'ÇüéâäàåçêëèïîìÄÅ' +
	'ÉæÆôöòûùÿÖÜ¢£¥₧ƒ' +
	'áíóúñÑªº¿⌐¬½¼¡«»' +
	'░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
	'└┴┬├─┼╞╟╚╔╩╦╠═╬╧' +
	'╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
	'αßΓπΣσµτΦΘΩδ∞φε∩' +
	'≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';

/** Every byte by code page 437: CR, LF and CR LF become LF, tab stays, NUL is dropped. */
export function decodeCp437(bytes: Uint8Array): string {
	let out = '';
	for (let i = 0; i < bytes.length; i++) {
		const b = bytes[i];
		if (b === 0x0d) {
			out += '\n';
			if (bytes[i + 1] === 0x0a) i++;
		} else if (b === 0x0a) out += '\n';
		else if (b === 0x09) out += '\t';
		else if (b === 0x00) continue;
		else if (b < 0x20) out += LOW[b];
		else if (b < 0x7f) out += String.fromCharCode(b);
		else if (b === 0x7f) out += '⌂';
		else out += HIGH[b - 0x80];
	}
	return out;
}

/**
 * The text of an NFO file and how it was read. UTF-8 text keeps its line ends (and a byte-order
 * mark) as stored, so a save writes back what was read.
 */
export function decodeNfo(bytes: Uint8Array): { text: string; encoding: NfoEncoding } {
	try {
		return { text: new TextDecoder('utf-8', { fatal: true, ignoreBOM: true }).decode(bytes), encoding: 'utf-8' };
	} catch {
		return { text: decodeCp437(bytes), encoding: 'cp437' };
	}
}
