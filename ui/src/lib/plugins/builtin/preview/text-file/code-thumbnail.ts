// The dark "code page" picture of a file's first lines, with line numbers and highlighting,
// drawn on a canvas in the interface. The highlighter loads when the first picture is drawn.
import type { HighlighterCore, ThemedToken } from 'shiki/core';

export const TEXT_THUMBNAIL_CACHE_LIMIT = 128;
export const THUMBNAIL_FONT_STACK = 'ui-monospace, SFMono-Regular, Menlo, Monaco, Consolas, "Liberation Mono", monospace';
const THEME = 'github-dark';
const TOKENIZE_LINE_LIMIT = 2048;
const FALLBACK_FOREGROUND = '#c8c8c8';

export type ThumbnailFailure = 'disabled' | 'read_failed' | 'empty' | 'render_failed';
export type ThumbnailResult = { ok: true; dataUrl: string } | { ok: false; reason: ThumbnailFailure };

export interface ThumbnailToken {
	content: string;
	color?: string;
}

export interface CodeThumbnailLayout {
	width: number;
	height: number;
	fontSize: number;
	lineHeight: number;
	topInset: number;
	gutterWidth: number;
	numberRight: number;
	codeLeft: number;
	visibleLines: number;
}

/** The generated size, rounded and clamped to 64..1024, as a 3:4 portrait page. */
export function codeThumbnailLayout(size: number): CodeThumbnailLayout {
	const width = Math.min(1024, Math.max(64, Math.round(Number.isFinite(size) ? size : 64)));
	const height = (width * 4) / 3;
	const fontSize = width / 22;
	const lineHeight = fontSize * 1.28;
	const topInset = width * 0.035;
	const gutterWidth = width * 0.14;
	return {
		width,
		height,
		fontSize,
		lineHeight,
		topInset,
		gutterWidth,
		numberRight: gutterWidth - width * 0.025,
		codeLeft: gutterWidth + width * 0.035,
		visibleLines: Math.max(1, Math.ceil((height - topInset) / lineHeight))
	};
}

let highlighter: Promise<HighlighterCore> | null = null;

function loadHighlighter(): Promise<HighlighterCore> {
	highlighter ??= (async () => {
		const [{ createHighlighterCore }, { createJavaScriptRegexEngine }] = await Promise.all([
			import('shiki/core'),
			import('shiki/engine/javascript')
		]);
		return createHighlighterCore({
			themes: [import('@shikijs/themes/github-dark')],
			langs: [],
			engine: createJavaScriptRegexEngine()
		});
	})();
	highlighter.catch(() => (highlighter = null));
	return highlighter;
}

async function ensureLanguage(hl: HighlighterCore, id: string): Promise<void> {
	if (hl.getLoadedLanguages().includes(id)) return;
	const { bundledLanguages } = await import('shiki/langs');
	const load = (bundledLanguages as Record<string, () => Promise<unknown>>)[id];
	if (!load) throw new Error(`No grammar for ${id}`);
	await hl.loadLanguage(load as Parameters<HighlighterCore['loadLanguage']>[0]);
}

/** Lines of coloured tokens; a language the highlighter cannot use falls back to plain text. */
export async function tokenizeThumbnailText(text: string, language: string): Promise<ThumbnailToken[][]> {
	const hl = await loadHighlighter();
	const foreground = hl.getTheme(THEME).fg || FALLBACK_FOREGROUND;
	const colour = (lines: ThemedToken[][]) =>
		lines.map((line) => line.map((token) => ({ content: token.content, color: token.color || foreground })));
	const id = language === 'plaintext' ? 'text' : language;
	if (id !== 'text') {
		try {
			await ensureLanguage(hl, id);
			return colour(hl.codeToTokensBase(text, { lang: id, theme: THEME, tokenizeMaxLineLength: TOKENIZE_LINE_LIMIT }));
		} catch {
			// drawn as plain text below
		}
	}
	return colour(hl.codeToTokensBase(text, { lang: 'text', theme: THEME, tokenizeMaxLineLength: TOKENIZE_LINE_LIMIT }));
}

/** Draws the page; null when there is no drawing surface. */
export function drawCodeThumbnail(lines: ThumbnailToken[][], size: number, pixelRatio = globalThis.devicePixelRatio || 1): string | null {
	const layout = codeThumbnailLayout(size);
	const canvas = document.createElement('canvas');
	canvas.width = Math.round(layout.width * pixelRatio);
	canvas.height = Math.round(layout.height * pixelRatio);
	const ctx = canvas.getContext('2d');
	if (!ctx) return null;
	ctx.scale(pixelRatio, pixelRatio);
	const { width, height } = layout;
	ctx.fillStyle = '#161616';
	ctx.fillRect(0, 0, width, height);
	ctx.fillStyle = '#121212';
	ctx.fillRect(0, 0, layout.gutterWidth, height);
	ctx.fillStyle = '#2a2a2a';
	ctx.fillRect(layout.gutterWidth, 0, 1, height);
	ctx.font = `${layout.fontSize}px ${THUMBNAIL_FONT_STACK}`;
	ctx.textBaseline = 'top';
	lines.slice(0, layout.visibleLines).forEach((tokens, index) => {
		const y = layout.topInset + index * layout.lineHeight;
		ctx.textAlign = 'right';
		ctx.fillStyle = '#5c6166';
		ctx.fillText(String(index + 1), layout.numberRight, y);
		ctx.textAlign = 'left';
		let x = layout.codeLeft;
		for (const token of tokens) {
			if (x > width) break;
			const text = token.content.replace(/\t/g, '  ');
			ctx.fillStyle = token.color || FALLBACK_FOREGROUND;
			ctx.fillText(text, x, y);
			x += ctx.measureText(text).width;
		}
	});
	return canvas.toDataURL('image/png');
}

export interface CodeThumbnailRequest {
	/** "portrait-3x4-v2" or "nfo-v1". */
	version: string;
	contentKey: string;
	size: number;
	enabled: boolean;
	/** The first lines of the file, line ends as stored. */
	read(): Promise<string>;
	language: string;
}

export interface CodeThumbnailCache {
	get(key: string): string | undefined;
	set(key: string, value: string): void;
	share<T>(key: string, render: () => Promise<T>): Promise<T>;
}

export const codeThumbnailKey = (version: string, contentKey: string, size: number) =>
	`${version}\0${contentKey}\0${codeThumbnailLayout(size).width}`;

/** The picture of a file's first lines; failures are reasons, never cached. */
export async function loadCodeThumbnail(request: CodeThumbnailRequest, cache: CodeThumbnailCache): Promise<ThumbnailResult> {
	if (!request.enabled) return { ok: false, reason: 'disabled' };
	const key = codeThumbnailKey(request.version, request.contentKey, request.size);
	const hit = cache.get(key);
	if (hit) return { ok: true, dataUrl: hit };
	return cache.share(key, async (): Promise<ThumbnailResult> => {
		let text: string;
		try {
			text = await request.read();
		} catch {
			return { ok: false, reason: 'read_failed' };
		}
		if (text.trim() === '') return { ok: false, reason: 'empty' };
		try {
			const lines = await tokenizeThumbnailText(text.replace(/\r\n?/g, '\n'), request.language);
			const dataUrl = drawCodeThumbnail(lines, request.size);
			if (!dataUrl) return { ok: false, reason: 'render_failed' };
			cache.set(key, dataUrl);
			return { ok: true, dataUrl };
		} catch {
			return { ok: false, reason: 'render_failed' };
		}
	});
}

/** The file-type icon's size on a tile of this edge. */
export const tileIconSize = (edge: number) => Math.round(Math.min(Math.max(edge * 0.78, 24), edge - 8));
