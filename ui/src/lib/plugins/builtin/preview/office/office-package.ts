// Office Open XML packages: document properties, embedded thumbnails and slide facts, unzipping
// only the entries asked for.
import { strFromU8, unzipSync } from 'fflate';

/** The named entries of a ZIP package (absent ones are left out), and every entry name. */
export function readPackageEntries(bytes: Uint8Array, wanted: (name: string) => boolean): { entries: Record<string, Uint8Array>; names: string[] } {
	const names: string[] = [];
	const entries = unzipSync(bytes, {
		filter: (file) => {
			names.push(file.name);
			return wanted(file.name);
		}
	});
	return { entries, names };
}

const decodeEntities = (text: string) =>
	text.replace(/&(#x[0-9a-f]+|#\d+|amp|lt|gt|quot|apos);/gi, (whole, code: string) => {
		const lower = code.toLowerCase();
		if (lower === 'amp') return '&';
		if (lower === 'lt') return '<';
		if (lower === 'gt') return '>';
		if (lower === 'quot') return '"';
		if (lower === 'apos') return "'";
		const n = lower.startsWith('#x') ? parseInt(lower.slice(2), 16) : parseInt(lower.slice(1), 10);
		return Number.isFinite(n) ? String.fromCodePoint(n) : whole;
	});

/** An element's text found by its local name under any namespace prefix, CDATA unwrapped, trimmed; absent when empty. */
export function xmlElementText(xml: string, localName: string): string | undefined {
	const pattern = new RegExp(`<(?:[\\w.-]+:)?${localName}(?:\\s[^>]*)?>([\\s\\S]*?)</(?:[\\w.-]+:)?${localName}\\s*>`, 'i');
	const found = pattern.exec(xml);
	if (!found) return undefined;
	// CDATA sections are literal; only the text around them carries entities.
	const value = found[1]
		.split(/(<!\[CDATA\[[\s\S]*?\]\]>)/)
		.map((part) => (part.startsWith('<![CDATA[') ? part.slice(9, -3) : decodeEntities(part.replace(/<[^>]*>/g, ''))))
		.join('')
		.trim();
	return value === '' ? undefined : value;
}

const integer = (text: string | undefined) => {
	if (text === undefined) return undefined;
	const n = parseInt(text, 10);
	return Number.isNaN(n) ? undefined : n;
};

export const SLIDE_PART = /^ppt\/slides\/slide\d+\.xml$/i;

export interface OfficeProperties {
	title?: string;
	author?: string;
	pageCount?: number;
	wordCount?: number;
	slideCount?: number;
}

export function officeProperties(bytes: Uint8Array, kind: 'docx' | 'pptx'): OfficeProperties {
	const { entries, names } = readPackageEntries(bytes, (n) => n === 'docProps/core.xml' || n === 'docProps/app.xml');
	const core = entries['docProps/core.xml'] ? strFromU8(entries['docProps/core.xml']) : '';
	const app = entries['docProps/app.xml'] ? strFromU8(entries['docProps/app.xml']) : '';
	const out: OfficeProperties = {};
	const title = xmlElementText(core, 'title');
	const author = xmlElementText(core, 'creator');
	if (title !== undefined) out.title = title;
	if (author !== undefined) out.author = author;
	if (kind === 'docx') {
		const pages = integer(xmlElementText(app, 'Pages'));
		const words = integer(xmlElementText(app, 'Words'));
		if (pages !== undefined) out.pageCount = pages;
		if (words !== undefined) out.wordCount = words;
	} else {
		out.slideCount = integer(xmlElementText(app, 'Slides')) ?? names.filter((n) => SLIDE_PART.test(n)).length;
	}
	return out;
}

/** The package's embedded thumbnail picture, by the order of preferred names. */
export function embeddedThumbnail(bytes: Uint8Array): { bytes: Uint8Array; type: 'image/png' | 'image/jpeg' } | null {
	const preferred = ['docProps/thumbnail.jpeg', 'docProps/thumbnail.jpg', 'docProps/thumbnail.png'];
	const any = /^docProps\/thumbnail\.(jpe?g|png)$/i;
	const { entries } = readPackageEntries(bytes, (n) => preferred.includes(n) || any.test(n));
	const name = preferred.find((n) => entries[n]) ?? Object.keys(entries).find((n) => any.test(n));
	if (!name) return null;
	return { bytes: entries[name], type: /\.png$/i.test(name) ? 'image/png' : 'image/jpeg' };
}

export const DEFAULT_SLIDE_SIZE = { width: 1280, height: 720 };
const EMU_PER_INCH = 914_400;

/** The slide size in CSS pixels from a presentation.xml text; null without two positive numbers. */
export function slideSizeFromXml(xml: string): { width: number; height: number } | null {
	const tag = /<(?:[\w.-]+:)?sldSz\b([^>]*)>/i.exec(xml);
	if (!tag) return null;
	const cx = Number(/\bcx\s*=\s*"(\d+)"/.exec(tag[1])?.[1]);
	const cy = Number(/\bcy\s*=\s*"(\d+)"/.exec(tag[1])?.[1]);
	if (!(cx > 0) || !(cy > 0)) return null;
	return { width: (cx / EMU_PER_INCH) * 96, height: (cy / EMU_PER_INCH) * 96 };
}
