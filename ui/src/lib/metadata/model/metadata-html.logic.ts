// Metadata values that carry HTML: the one sanitiser they pass through, their plain text, and the
// HTML forms the built-in providers write. The sanitiser's code loads on first use or after the
// window's first rows; until it is in, a value that needs it has no HTML nor text yet, and a reaction
// that asked runs again once it is.
import type DOMPurifyFactory from 'dompurify';
import { createSubscriber } from 'svelte/reactivity';

export const METADATA_FORMAT_HTML = 'html';

const ALLOWED_TAGS = ['b', 'strong', 'i', 'em', 'u', 's', 'mark', 'small', 'sub', 'sup', 'p', 'br', 'div', 'span', 'ul', 'ol', 'li', 'code', 'pre'];

let purifier: ReturnType<typeof DOMPurifyFactory> | null = null;
let loading: Promise<void> | null = null;
let loaded: (() => void) | null = null;
const subscribe = createSubscriber((update) => {
	loaded = update;
	return () => (loaded = null);
});

export interface MetadataHtmlCell {
	kind: 'html';
	html: string;
	plainText: string;
}

export const isMetadataHtmlFormat = (format: unknown) => format === METADATA_FORMAT_HTML;

// The text styles of the forms below: the only classes a value keeps, so that no provider can lay
// the window's own classes (positions, overlays, hidden parts) over the page.
const TEXT_STYLE_CLASSES = new Set(['font-semibold', 'font-medium', 'text-txt-secondary', 'text-txt-tertiary']);

/** Brings the sanitiser's code in; settles once values can be sanitised. */
export function loadMetadataHtmlSanitizer(): Promise<void> {
	loading ??= import('dompurify').then(({ default: DOMPurify }) => {
		const made = DOMPurify(window);
		made.addHook('uponSanitizeAttribute', (_node, data) => {
			if (data.attrName !== 'class') return;
			const kept = data.attrValue.split(/\s+/).filter((name) => TEXT_STYLE_CLASSES.has(name));
			if (kept.length === 0) data.keepAttr = false;
			else data.attrValue = kept.join(' ');
		});
		purifier = made;
		loaded?.();
	});
	loading.catch(() => (loading = null));
	return loading;
}

/** True once values can be sanitised; before, starts the load, and a reaction reading this runs again when it is in. */
export function metadataHtmlSanitizerReady(): boolean {
	if (purifier) return true;
	void loadMetadataHtmlSanitizer().catch(() => {});
	subscribe();
	return purifier !== null;
}

/**
 * Only the listed tags and the built-in forms' text styles survive; scripts and their text are dropped.
 * Nothing while the sanitiser's code loads.
 */
export function sanitizeMetadataHtml(html: string): string {
	if (!metadataHtmlSanitizerReady() || !purifier) return '';
	const clean = purifier.sanitize(html, {
		ALLOWED_TAGS,
		ALLOWED_ATTR: ['class'],
		ALLOW_DATA_ATTR: false,
		ALLOW_ARIA_ATTR: false,
		RETURN_TRUSTED_TYPE: false
	});
	return String(clean).trim();
}

function textOfSanitized(clean: string): string {
	if (clean === '') return '';
	const template = document.createElement('template');
	template.innerHTML = clean;
	return (template.content.textContent ?? '').replace(/\s+/g, ' ').trim();
}

export const metadataHtmlToPlainText = (html: string) => textOfSanitized(sanitizeMetadataHtml(html));

/** Nothing for an absent or empty value, or one that sanitises to nothing. */
export function toMetadataHtmlCell(raw: unknown): MetadataHtmlCell | undefined {
	if (raw === undefined || raw === null || raw === '') return undefined;
	const html = sanitizeMetadataHtml(String(raw));
	if (html === '') return undefined;
	return { kind: 'html', html, plainText: textOfSanitized(html) };
}

const escapeHtml = (text: string) =>
	text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

/** The value's text in a semibold span, escaped. */
export const formatMetadataSemiboldHtml = (value: unknown) =>
	`<span class="font-semibold text-txt-secondary">${escapeHtml(String(value))}</span>`;

const SIZE_UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

function splitFileSize(bytes: number): [string, string] {
	if (!(bytes > 0)) return ['0', 'B'];
	let exp = 0;
	while (exp < SIZE_UNITS.length - 1 && bytes >= 1024 ** (exp + 1)) exp++;
	const value = Math.round((bytes / 1024 ** exp) * 10) / 10;
	return [value.toFixed(1).replace(/\.0$/, ''), SIZE_UNITS[exp]];
}

/** "0 B", "1.5 KB", "3 MB"; TB is the largest unit. */
export function formatFileSize(bytes: number): string {
	const [value, unit] = splitFileSize(bytes);
	return `${value} ${unit}`;
}

export function formatFileSizeHtml(bytes: number): string {
	const [value, unit] = splitFileSize(bytes);
	return `<span class="font-medium text-txt-secondary">${value}</span><span class="text-txt-tertiary"> ${unit}</span>`;
}
