import type { EditorBlock } from '../model/types';
import { walkBlocks } from '../model/tree';
import { FENCE_OPEN, type ReadContext } from './context';
import { parseFileEmbedLine } from '../block-specs/file-embed/syntax';
import { collectDefinitionsAndExcluded, normalizeLinkLabel } from '../inline-specs/link-definitions';
import { parseImageLabelLayout } from '../inline-specs/image-layout';
import { ALLOWED_TAGS, INLINE_HTML_TOKEN, parseHtmlTagToken } from '../model/html-tokens';
import { sanitizeHtmlFragment } from '../model/html-policy';

export function collectWarnings(ctx: ReadContext, blocks: EditorBlock[], unclosed: number[]): string[] {
	const steps = warningSteps(ctx, blocks, unclosed);
	for (;;) {
		const r = steps.next();
		if (r.done) return r.value;
	}
}

/** Lines (or top-level blocks) looked at between two pauses of `warningSteps`. */
const STEP_LINES = 2048;
const pauseAt = (i: number) => i % STEP_LINES === STEP_LINES - 1;

/** `collectWarnings` a part at a time: it pauses (yields) every few thousand lines and between passes. */
export function* warningSteps(ctx: ReadContext, blocks: EditorBlock[], unclosed: number[]): Generator<void, string[]> {
	const out: string[] = [];
	const { lines, fences } = ctx;
	for (const u of unclosed) out.push(`Unclosed code fence starting at line ${u + 1}.`);
	out.push(...ctx.structureWarnings);

	for (let i = 0; i < lines.length; i++) {
		if (pauseAt(i)) yield;
		const line = lines[i].line;
		if (FENCE_OPEN.test(line)) continue;
		const m = /^\s*(\+{3,})(?:-|\s+).*/.exec(line);
		if (!m) continue;
		const pluses = m[1];
		let closed = false;
		for (let k = i + 1; k < lines.length; k++) {
			const fence = fences.get(k);
			if (fence) {
				k = fence.closeLine;
				continue;
			}
			if (lines[k].line.trim() === pluses) {
				closed = true;
				break;
			}
		}
		if (!closed) out.push(`Line ${i + 1}: toggle opened with ${pluses} but no matching closing fence before end of file.`);
	}

	const inFence = new Uint8Array(lines.length);
	for (const f of fences.values()) for (let k = f.openLine; k <= f.closeLine; k++) inFence[k] = 1;
	yield;
	for (let i = 0; i < lines.length; i++) {
		if (pauseAt(i)) yield;
		if (inFence[i]) continue;
		const line = lines[i].line;
		if (/\{\{\s*block:/.test(line)) {
			out.push(`Line ${i + 1}: synced block syntax (\`{{block:…}}\`) is recognized but not yet editable as a structured block.`);
		}
		if (line.includes('![[') && !parseFileEmbedLine(line)) {
			out.push(`Line ${i + 1}: file embeds must occupy their own paragraph; use [[target]] inside prose.`);
		}
	}
	yield;
	const { defs, excluded } = collectDefinitionsAndExcluded(ctx.source);
	yield;
	const excludedStarts = new Set(excluded.map((e) => e.start));
	const excludedLine = (i: number) => excludedStarts.has(lines[i].start);
	for (let i = 0; i < lines.length; i++) {
		if (pauseAt(i)) yield;
		if (inFence[i] || excludedLine(i) || !lines[i].line.includes('][')  && !/\]\s+\[/.test(lines[i].line)) continue;
		for (const m of lines[i].line.matchAll(/\[([^\][\n]*)\]\s*\[([^\][\n]*)\]/g)) {
			if (m.index! > 0 && lines[i].line[m.index! - 1] === '[') continue;
			const ref = m[2] === '' ? m[1] : m[2];
			if (!defs.has(normalizeLinkLabel(ref))) out.push(`Unresolved reference link at line ${i + 1}: [${m[1]}][${m[2]}]`);
		}
	}
	for (let i = 0; i < lines.length; i++) {
		if (pauseAt(i)) yield;
		if (inFence[i] || !lines[i].line.includes('![')) continue;
		for (const m of lines[i].line.matchAll(/!\[([^\][\n]*)\]\(/g)) {
			if (parseImageLabelLayout(m[1]).malformed) out.push(`Malformed image format suffix at line ${i + 1}: ![${m[1]}](…)`);
		}
	}

	const htmlLines = new Uint8Array(lines.length);
	const canSanitize = typeof document !== 'undefined';
	const visit = (b: EditorBlock) => {
		// The wrapper and lane tag lines of a column layout are structure, not inline HTML.
		if (b.type === 'columns' || b.type === 'column') {
			htmlLines[b.sourceRange.startLine] = 1;
			htmlLines[b.sourceRange.endLine] = 1;
			return;
		}
		if (b.type !== 'htmlBlock') return;
		for (let k = b.sourceRange.startLine; k <= b.sourceRange.endLine; k++) htmlLines[k] = 1;
		if (canSanitize && sanitizeHtmlFragment(b.data.html).stripped) {
			out.push(`Line ${b.data.startLine + 1}: HTML block contains content removed by the sanitizer.`);
		}
	};
	for (let i = 0; i < blocks.length; i++) {
		if (pauseAt(i)) yield;
		walkBlocks([blocks[i]], visit);
	}
	let runStart = -1;
	const flush = (endLine: number) => {
		if (runStart < 0) return;
		const s = lines[runStart].start;
		const e = lines[endLine].end;
		const text = blankCodeSpans(ctx.source.slice(s, e));
		if (text.includes('<')) {
			for (const m of text.matchAll(new RegExp(INLINE_HTML_TOKEN.source, 'g'))) {
				const tok = parseHtmlTagToken(m[0]);
				if (!tok || (tok.kind !== 'open' && tok.kind !== 'void') || ALLOWED_TAGS.has(tok.name)) continue;
				const abs = s + m.index!;
				let line = runStart;
				while (line + 1 <= endLine && lines[line + 1].start <= abs) line++;
				out.push(`Line ${line + 1}: inline HTML <${tok.name}> is not allowed and will render as text.`);
			}
		}
		runStart = -1;
	};
	for (let i = 0; i < lines.length; i++) {
		if (pauseAt(i)) yield;
		if (inFence[i] || htmlLines[i]) flush(i - 1);
		else if (runStart < 0) runStart = i;
	}
	flush(lines.length - 1);
	return out;
}

/** The text with each inline code span blanked to spaces (lines kept), so that a tag written in
 * code, as `Promise<T>`, is not taken for inline HTML. */
function blankCodeSpans(text: string): string {
	return text.replace(/(`+)(?!`)([\s\S]*?[^`])\1(?!`)/g, (span) => span.replace(/[^\n]/g, ' '));
}
