// What a person reads in the editor's drawing, and in another CommonMark reader's page, as one comparable text.
import { render } from '@testing-library/svelte';
import MarkdownIt from 'markdown-it';
import ScrivetEditor from '../editor/ScrivetEditor.svelte';
import { parseMarkdownDocument } from '../reader/parse-document';
import { applyInlineSecondPass } from '../inline/second-pass';
import { serializeMarkdownDocument } from '../writer/serialize';

export const reader = new MarkdownIt('commonmark');

const KEPT = new Set(['p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'li', 'hr', 'pre', 'code', 'blockquote', 'em', 'strong', 'a', 'img', 'br']);
// The editor's text elements keep white space: a line break in their text is a line on screen.
const KEEPS_LINES = '.md-r-paragraph, .md-r-quote-text, .md-r-list-text';

/**
 * The drawing as a person reads it: block and mark elements with their addresses, white space
 * collapsed; tight and loose lists alike, and neighbouring one-item lists that count on as one list.
 */
export function reading(root: Node): string {
	let out = '';
	const walk = (n: Node, lines: boolean) => {
		for (const c of n.childNodes) {
			if (c.nodeType === 3) out += lines ? (c.textContent ?? '').replace(/\n/g, '<br></br>') : c.textContent;
			if (c.nodeType !== 1) continue;
			const e = c as Element;
			const tag = e.tagName.toLowerCase();
			const inner = lines || e.matches(KEEPS_LINES);
			if (!KEPT.has(tag)) {
				walk(e, inner);
				continue;
			}
			let attrs = '';
			if (tag === 'ol') attrs = ` start=${e.getAttribute('start') ?? '1'}`;
			if (tag === 'a') attrs = ` href=${decodeURI(e.getAttribute('href') ?? '')}${e.getAttribute('title') ? ` title=${e.getAttribute('title')}` : ''}`;
			if (tag === 'img') attrs = ` src=${decodeURI(e.getAttribute('src') ?? '')} alt=${e.getAttribute('alt')}`;
			out += `<${tag}${attrs}>`;
			walk(e, inner && tag !== 'pre');
			out += `</${tag}>`;
		}
	};
	walk(root, false);
	out = out.replace(/\s+/g, ' ').replace(/ ?(<\/?(?:p|h\d|ul|ol|li|hr|pre|blockquote|br)[^>]*>) ?/g, '$1');
	// CommonMark's code ends in a line feed, the editor's code does not.
	out = out.replace(/ <\/code><\/pre>/g, '</code></pre>');
	out = out.replace(/<li><p>/g, '<li>').replace(/<\/p><\/li>/g, '</li>').replace(/<\/p><(ul|ol)/g, '<$1').replace(/<\/ul><ul>/g, '');
	const run = /<ol start=(\d+)>((?:(?!<\/?ol).)*?)<\/ol><ol start=(\d+)>/;
	for (let m = run.exec(out); m; m = run.exec(out)) {
		if (Number(m[1]) + (m[2].match(/<li>/g) ?? []).length !== Number(m[3])) break;
		out = out.replace(m[0], `<ol start=${m[1]}>${m[2]}`);
	}
	return out.trim();
}

export function drawn(markdown: string): string {
	const { container, unmount } = render(ScrivetEditor, { value: markdown, readonly: true });
	const text = reading(container.querySelector('.md-block-editor')!);
	unmount();
	return text;
}
export const html = (h: string) => reading(new DOMParser().parseFromString(h, 'text/html').body);
/** The note as the editor writes it once every block has been edited, read by another Markdown program. */
export const savedAndReadBack = (markdown: string) => html(reader.render(serializeMarkdownDocument(applyInlineSecondPass(parseMarkdownDocument(markdown)))));
