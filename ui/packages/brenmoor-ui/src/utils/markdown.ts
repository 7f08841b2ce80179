// Markdown to sanitised HTML for previews, notes and help pages.
import DOMPurify from 'dompurify';
import type { Marked, Tokens } from 'marked';
import { highlightCode } from './markdown-highlight';
import { parentDir, joinWithinRoot } from './paths';
import { kitPlatform } from './platform';
import { escapeHtml } from './escape-html';

export { escapeHtml };

interface FrontMatter {
	body: string;
	rows: [string, string][];
}

export function splitFrontMatter(text: string): FrontMatter {
	const lines = text.split('\n');
	if (lines[0]?.trim() !== '---') return { body: text, rows: [] };
	const end = lines.findIndex((line, i) => i > 0 && line.trim() === '---');
	if (end < 0) return { body: text, rows: [] };
	const rows: [string, string][] = [];
	for (const line of lines.slice(1, end)) {
		const colon = line.indexOf(':');
		if (colon <= 0) continue;
		const key = line.slice(0, colon).trim();
		let value = line.slice(colon + 1).trim();
		if (value.length >= 2 && (value[0] === '"' || value[0] === "'") && value.endsWith(value[0])) {
			value = value.slice(1, -1);
		}
		if (key && value) rows.push([key, value]);
	}
	return { body: lines.slice(end + 1).join('\n'), rows };
}

const TABLE_LINE = /^\s*(\||[-:| ]*-[-:| ]*$)/;

function joinTableLines(text: string): string {
	const lines = text.split('\n');
	const out: string[] = [];
	for (let i = 0; i < lines.length; i++) {
		const line = lines[i];
		if (line.trim() === '' && out.length > 0 && TABLE_LINE.test(out[out.length - 1])) {
			let j = i;
			while (j < lines.length && lines[j].trim() === '') j++;
			if (j < lines.length && TABLE_LINE.test(lines[j])) {
				i = j - 1;
				continue;
			}
		}
		out.push(line);
	}
	return out.join('\n');
}

const SCHEME = /^(https?|data|asset|file):/i;
const ABSOLUTE = /^(\/|[A-Za-z]:)/;

/** Resolves an image source against the folder of the Markdown file. */
export function resolveMarkdownSource(src: string, filePath?: string): string {
	if (!filePath || !src || SCHEME.test(src) || src.startsWith('#')) return src;
	let path = src;
	if (!ABSOLUTE.test(src)) {
		let relative = src;
		try {
			relative = decodeURI(src);
		} catch {
			// keep as written
		}
		path = joinWithinRoot(parentDir(filePath), relative);
	}
	try {
		return kitPlatform().convertFileSrc(path);
	} catch {
		return path;
	}
}

interface Block {
	kind: 'code' | 'math';
	lang: string;
	text: string;
}

const FENCE = /^```[ \t]*([\w+#.-]*)[^\n]*\n([\s\S]*?)\n?```[ \t]*$/gm;
const DISPLAY_MATH = /^\$\$[ \t]*\n?([\s\S]+?)\n?\$\$[ \t]*$/gm;

function extractBlocks(text: string, blocks: Block[]): string {
	const place = (block: Block) => `\n\n---CB${blocks.push(block) - 1}---\n\n`;
	return text
		.replace(FENCE, (_m, lang: string, code: string) =>
			lang.toLowerCase() === 'math' ? place({ kind: 'math', lang, text: code }) : place({ kind: 'code', lang, text: code })
		)
		.replace(DISPLAY_MATH, (_m, tex: string) => place({ kind: 'math', lang: '', text: tex }));
}

async function renderBlock(block: Block): Promise<string> {
	if (block.kind === 'math') {
		try {
			const katex = (await import('katex')).default;
			return `<div class="md-math">${katex.renderToString(block.text, { displayMode: true, throwOnError: false, trust: false })}</div>`;
		} catch {
			return `<pre class="md-code-plain"><code>${escapeHtml(block.text)}</code></pre>`;
		}
	}
	if (block.lang.toLowerCase() === 'mermaid') {
		return `<div class="mermaid-container"><pre class="mermaid">${escapeHtml(block.text)}</pre></div>`;
	}
	try {
		const html = await highlightCode(block.text, block.lang);
		if (html !== null) return `<div class="md-code-block">${html}</div>`;
	} catch {
		// unknown or failing grammar: plain block below
	}
	return `<pre class="md-code-plain"><code>${escapeHtml(block.text)}</code></pre>`;
}

// The parser loads with the first document, so pages that show no Markdown load none of it.
async function createMarked(): Promise<Marked> {
	const { Marked } = await import('marked');
	return new Marked({
		gfm: true,
		breaks: true,
		renderer: {
			codespan({ text }: Tokens.Codespan) {
				return `<code class="md-inline-code">${escapeHtml(text)}</code>`;
			},
			link(this: { parser: { parseInline(t: Tokens.Generic[]): string } }, token: Tokens.Link) {
				const title = token.title ? ` title="${escapeHtml(token.title)}"` : '';
				const inner = this.parser.parseInline(token.tokens);
				return `<a class="md-link" href="${escapeHtml(token.href)}"${title} target="_blank" rel="noopener">${inner}</a>`;
			},
			image({ href, title, text }: Tokens.Image) {
				const t = title ? ` title="${escapeHtml(title)}"` : '';
				return `<img src="${escapeHtml(href)}" alt="${escapeHtml(text)}"${t}>`;
			},
			checkbox({ checked }: Tokens.Checkbox) {
				return `<input type="checkbox" class="md-task-checkbox" disabled${checked ? ' checked' : ''}> `;
			}
		}
	});
}

let marked: Promise<Marked> | null = null;
const getMarked = () => {
	marked ??= createMarked();
	marked.catch(() => (marked = null));
	return marked;
};

const URI_PATTERN = /^(?:(?:https?|mailto|tel|asset|file):|[^a-z]|[a-z+.-]+(?:[^a-z+.\-:]|$))/i;

let purifier: ReturnType<typeof DOMPurify> | null = null;

function getPurifier(): ReturnType<typeof DOMPurify> {
	purifier ??= DOMPurify(window);
	return purifier;
}

export function sanitizeMarkdownHtml(html: string, filePath?: string): string {
	const purify = getPurifier();
	purify.addHook('afterSanitizeAttributes', (node) => {
		if (node.tagName === 'IMG') {
			const src = node.getAttribute('src');
			if (src) node.setAttribute('src', resolveMarkdownSource(src, filePath));
		}
		if (node.tagName === 'A' && node.getAttribute('target') === '_blank') {
			node.setAttribute('rel', 'noopener noreferrer');
		}
	});
	try {
		return purify.sanitize(html, {
			ALLOWED_URI_REGEXP: URI_PATTERN,
			ADD_ATTR: ['target'],
			FORBID_TAGS: ['style', 'script', 'iframe', 'object', 'embed', 'form'],
			FORBID_ATTR: ['srcset']
		});
	} finally {
		purify.removeHook('afterSanitizeAttributes');
	}
}

function frontMatterHtml(rows: [string, string][]): string {
	if (rows.length === 0) return '';
	const body = rows
		.map(
			([k, v]) =>
				`<div class="md-frontmatter__row"><span class="md-frontmatter__key">${escapeHtml(k)}:</span> <span class="md-frontmatter__value">${escapeHtml(v)}</span></div>`
		)
		.join('');
	return `<div class="md-frontmatter">${body}</div>`;
}

export async function renderMarkdown(markdown: string, filePath?: string): Promise<string> {
	if (!markdown) return '';
	const { body, rows } = splitFrontMatter(markdown.replace(/\r\n/g, '\n'));
	const blocks: Block[] = [];
	const text = extractBlocks(joinTableLines(body), blocks);
	let html = await (await getMarked()).parse(text);
	const rendered = await Promise.all(blocks.map(renderBlock));
	html = html
		.replace(/<p>---CB(\d+)---<\/p>/g, (m, i: string) => rendered[Number(i)] ?? m)
		.replace(/---CB(\d+)---/g, (m, i: string) => rendered[Number(i)] ?? m)
		.replace(/<table>/g, '<div class="md-table-wrap"><table>')
		.replace(/<\/table>/g, '</table></div>')
		.replace(/<li><input type="checkbox" class="md-task-checkbox"/g, '<li class="md-task-item"><input type="checkbox" class="md-task-checkbox"');
	return sanitizeMarkdownHtml(frontMatterHtml(rows) + html, filePath);
}
