// The slide renderer writes each text run into the page as markup. Escaping the runs once more in
// the package's XML makes the markup it writes the run's plain text, so no slide text becomes elements.
import { strFromU8, strToU8, unzipSync, zipSync, type Zippable } from 'fflate';

const escapeText = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');

/** The XML with the content of every text run (`a:t`) escaped one level deeper. */
export function guardTextRuns(xml: string): string {
	return xml.replace(/(<a:t(?:\s[^>]*)?>)([\s\S]*?)(<\/a:t>)/g, (_whole, open: string, body: string, close: string) => {
		const guarded = body
			.split(/(<!\[CDATA\[[\s\S]*?\]\]>)/)
			.map((part) => (part.startsWith('<![CDATA[') ? escapeText(escapeText(part.slice(9, -3))) : part.replace(/&/g, '&amp;')))
			.join('');
		return open + guarded + close;
	});
}

const TEXT_PARTS = /^ppt\/(slides|slideLayouts|slideMasters|notesSlides)\/[^/]+\.xml$/i;

/** A copy of the package whose slide, layout and master text runs are guarded. */
export function guardPresentation(bytes: Uint8Array): Uint8Array {
	const files = unzipSync(bytes);
	const out: Zippable = {};
	for (const [name, data] of Object.entries(files)) {
		out[name] = TEXT_PARTS.test(name) ? strToU8(guardTextRuns(strFromU8(data))) : [data, { level: 0 }];
	}
	return zipSync(out, { level: 1 });
}
