// The slide renderer writes each text run's raw XML text into the page as markup. Entity-escaped
// text is harmless there, but a CDATA section would arrive as live markup: every CDATA section of
// a text run is rewritten as escaped text before the renderer reads the package.
import { strFromU8, strToU8, unzipSync, zipSync, type Zippable } from 'fflate';

const escapeText = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

/** The XML with the CDATA sections inside text runs (`a:t`) turned into escaped text. */
export function guardTextRuns(xml: string): string {
	return xml.replace(/(<a:t(?:\s[^>]*)?>)([\s\S]*?)(<\/a:t>)/g, (_whole, open: string, body: string, close: string) => {
		const guarded = body.replace(/<!\[CDATA\[([\s\S]*?)\]\]>/g, (_c, inner: string) => escapeText(inner));
		return open + guarded + close;
	});
}

const TEXT_PARTS = /^ppt\/(slides|slideLayouts|slideMasters|notesSlides)\/[^/]+\.xml$/i;

/** The package itself when no text run holds a CDATA section, else a copy with them guarded. */
export function guardPresentation(bytes: Uint8Array): Uint8Array {
	const files = unzipSync(bytes);
	let changed = false;
	const out: Zippable = {};
	for (const [name, data] of Object.entries(files)) {
		if (TEXT_PARTS.test(name)) {
			const xml = strFromU8(data);
			const guarded = guardTextRuns(xml);
			if (guarded !== xml) {
				changed = true;
				out[name] = strToU8(guarded);
				continue;
			}
		}
		out[name] = [data, { level: 0 }];
	}
	return changed ? zipSync(out, { level: 1 }) : bytes;
}
