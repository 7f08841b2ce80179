import { isAllowedUrlFormIconHref } from './safe-href';

export interface InlineIconSpan {
	start: number;
	end: number;
	prefix: string;
	name: string;
	href?: string;
}

const WORD = /[\p{L}\p{N}_]/u;

function backslashesBefore(text: string, i: number): number {
	let n = 0;
	while (i - 1 - n >= 0 && text[i - 1 - n] === '\\') n++;
	return n;
}

function boundaryOk(text: string, start: number, end: number): boolean {
	if (backslashesBefore(text, start) % 2 === 1) return false;
	if (start > 0 && WORD.test(text[start - 1])) return false;
	if (end < text.length && WORD.test(text[end])) return false;
	return true;
}

export function inlineIconToken(node: { prefix: string; name: string; href?: string }): string {
	return node.href !== undefined ? `:<${node.href}>:` : `:${node.prefix}:${node.name}:`;
}

export function collectInlineIconSpans(text: string): InlineIconSpan[] {
	const out: InlineIconSpan[] = [];
	if (!text.includes(':')) return out;
	const urlSpans: InlineIconSpan[] = [];
	for (const m of text.matchAll(/:<([^>\r\n]*)>:/g)) {
		const start = m.index!;
		const end = start + m[0].length;
		const payload = m[1].trim();
		if (!isAllowedUrlFormIconHref(payload) || !boundaryOk(text, start, end)) continue;
		urlSpans.push({ start, end, prefix: 'url', name: payload, href: payload });
	}
	out.push(...urlSpans);
	const seg = '[a-z0-9]+(?:-[a-z0-9]+)*';
	const re = new RegExp(`:(${seg}):(${seg}):`, 'g');
	for (let m = re.exec(text); m; m = re.exec(text)) {
		const start = m.index;
		const end = start + m[0].length;
		if (urlSpans.some((u) => u.start < end && u.end > start) || !boundaryOk(text, start, end)) {
			re.lastIndex = start + 1;
			continue;
		}
		out.push({ start, end, prefix: m[1], name: m[2] });
	}
	return out.sort((a, b) => a.start - b.start);
}
