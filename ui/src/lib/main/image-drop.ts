// What a drag from a web page or another program may carry in the way of images.
import { getFileCategory } from 'brenmoor-ui';

const IMAGE_EXTENSIONS = new Set([
	'apng', 'avif', 'bmp', 'cur', 'dds', 'gif', 'heic', 'heif', 'ico', 'jfif', 'jpe', 'jpeg', 'jpg', 'jxl',
	'png', 'svg', 'svgz', 'tif', 'tiff', 'webp'
]);

export type ImageDropItem =
	| { kind: 'file'; file: File; suggestedFilename: string }
	| { kind: 'url'; url: string; suggestedFilename?: string };

/** The parts of a `DataTransfer` the extraction reads. */
export interface DropData {
	types: readonly string[];
	files: readonly File[];
	getData(type: string): string;
}

function httpUrl(text: string): URL | null {
	try {
		const url = new URL(text);
		return url.protocol === 'http:' || url.protocol === 'https:' ? url : null;
	} catch {
		return null;
	}
}

/** The last non-empty path segment, percent-decoded. */
export function fileNameOfAddress(address: string): string | undefined {
	const url = httpUrl(address);
	if (!url) return undefined;
	const segments = url.pathname.split('/').filter((s) => s !== '');
	const last = segments[segments.length - 1];
	if (!last) return undefined;
	try {
		return decodeURIComponent(last);
	} catch {
		return last;
	}
}

export function isImageAddress(address: string): boolean {
	if (!httpUrl(address)) return false;
	const name = fileNameOfAddress(address);
	const dot = name?.lastIndexOf('.') ?? -1;
	return name !== undefined && dot >= 0 && IMAGE_EXTENSIONS.has(name.slice(dot + 1).toLowerCase());
}

const isImageFile = (file: File) => file.type.startsWith('image/') || (file.name !== '' && getFileCategory(file.name) === 'image');

export function mayCarryImage(data: Pick<DropData, 'types' | 'files'>): boolean {
	return (
		data.files.some(isImageFile) ||
		data.types.some((t) => t === 'text/html' || t === 'text/uri-list' || t === 'text/plain')
	);
}

const ENTITIES: Record<string, string> = { '&amp;': '&', '&quot;': '"', '&#39;': "'", '&lt;': '<', '&gt;': '>' };
const decodeEntities = (text: string) => text.replace(/&(?:amp|quot|#39|lt|gt);/g, (e) => ENTITIES[e]);

function read(data: DropData, type: string): string {
	if (!data.types.includes(type)) return '';
	try {
		return data.getData(type) ?? '';
	} catch {
		return '';
	}
}

function firstAddress(data: DropData): string | undefined {
	const uri = read(data, 'text/uri-list')
		.split(/\r?\n/)
		.map((l) => l.trim())
		.find((l) => l !== '' && !l.startsWith('#'));
	if (uri && isImageAddress(uri)) return uri;
	const img = /<img\b[^>]*?\bsrc\s*=\s*(["'])(.*?)\1/i.exec(read(data, 'text/html'));
	if (img) {
		const src = decodeEntities(img[2]);
		if (httpUrl(src)) return src;
	}
	const plain = read(data, 'text/plain').trim();
	if (plain && isImageAddress(plain)) return plain;
	return undefined;
}

export function extractImageItems(data: DropData): ImageDropItem[] {
	const images = data.files.filter(isImageFile);
	if (images.length > 0) {
		return images.map((file) => ({ kind: 'file', file, suggestedFilename: file.name || 'dropped-image' }));
	}
	const url = firstAddress(data);
	if (!url) return [];
	const name = fileNameOfAddress(url);
	return [name ? { kind: 'url', url, suggestedFilename: name } : { kind: 'url', url }];
}
