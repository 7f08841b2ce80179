// A font file loaded into the page as a FontFace from its bytes: no style text is built from a path.
export const FONT_EXTENSIONS = ['ttf', 'otf', 'woff', 'woff2'];

/** The path with every character other than ASCII letters and digits as "-". */
export const sanitizeFontPath = (path: string) => path.replace(/[^A-Za-z0-9]/g, '-');

export const previewFontFamily = (path: string) => `font-${sanitizeFontPath(path)}`;
export const thumbnailFontFamily = (path: string) => `thumb-${sanitizeFontPath(path)}`;

/** The file name without its last extension, and the line "<EXT> Font File". */
export function fontTitles(name: string): { title: string; kind: string } {
	const dot = name.lastIndexOf('.');
	const title = dot > 0 ? name.slice(0, dot) : name;
	const ext = dot > 0 ? name.slice(dot + 1).toUpperCase() : '';
	return { title, kind: `${ext} Font File` };
}

export interface LoadedFont {
	/** Takes the face out of the document's fonts. */
	release(): void;
}

/**
 * Adds the face to `document.fonts` once its bytes are read and parsed; a font that cannot be
 * loaded leaves the fallback family in place (and the promise rejects).
 */
export async function loadFontFace(family: string, readBytes: () => Promise<Uint8Array>, fonts: FontFaceSet = document.fonts): Promise<LoadedFont> {
	const bytes = await readBytes();
	const face = new FontFace(family, bytes.slice().buffer as ArrayBuffer, { display: 'swap' });
	await face.load();
	fonts.add(face);
	return { release: () => fonts.delete(face) };
}

export const NUMBERS_AND_SYMBOLS = '0123456789!@#$%^&*()_+-=[]{}\\|;:\'",.<>/?`~';
export const UPPERCASE = 'ABCDEFGHIJKLMNOPQRSTUVWXYZ';
export const LOWERCASE = 'abcdefghijklmnopqrstuvwxyz';
export const WATERFALL_SIZES = [12, 14, 16, 18, 24, 32, 48, 64, 72];
export const PANGRAMS = [
	'The quick brown fox jumps over the lazy dog',
	'Pack my box with five dozen liquor jugs',
	'How vexingly quick daft zebras jump!',
	'Sphinx of black quartz, judge my vow',
	'Two driven jocks help fax my big quiz'
];
