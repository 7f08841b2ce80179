// The checks of the documentation's honesty test: each reads pages through marked's lexer and
// answers its failures, each naming the page ("<set>:<file path>") and the fact.
import path from 'node:path';
import { marked, type Token, type Tokens } from 'marked';
import ts from 'typescript';
import type { DocManifestPage, DocManifestSection } from './types';
import { headingAnchors } from './anchors';

/** A paragraph, heading, list item (without its nested lists), table row, code block or HTML block. */
export interface Unit {
	kind: string;
	text: string;
	codespans: string[];
	/** Bold or italic texts: how a paragraph names a command by its label. */
	emphasis: string[];
	links: string[];
	code?: { lang: string; text: string };
}

export interface CheckedPage {
	setId: string;
	page: DocManifestPage;
	name: string;
	markdown: string;
	tokens: Token[];
	units: Unit[];
	/** An SDK type page: its declaration blocks are not examples. */
	sdk: boolean;
}

const HREF = /href="([^"]*)"/g;

const unescapeHtml = (text: string) =>
	text.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, '&');

function inline(tokens: Token[] | undefined, unit: Unit): void {
	for (const token of tokens ?? []) {
		switch (token.type) {
			case 'codespan': {
				const text = unescapeHtml((token as Tokens.Codespan).text);
				unit.codespans.push(text);
				unit.text += text;
				break;
			}
			case 'link':
				unit.links.push((token as Tokens.Link).href);
				inline((token as Tokens.Link).tokens, unit);
				break;
			case 'html':
				for (const match of (token as Tokens.HTML).text.matchAll(HREF)) unit.links.push(match[1]);
				break;
			case 'strong':
			case 'em': {
				const inner: Unit = newUnit('');
				inline((token as Tokens.Strong).tokens, inner);
				unit.emphasis.push(inner.text, ...inner.emphasis);
				unit.codespans.push(...inner.codespans);
				unit.links.push(...inner.links);
				unit.text += inner.text;
				break;
			}
			default:
				if ('tokens' in token && Array.isArray(token.tokens)) inline(token.tokens as Token[], unit);
				else if ('text' in token && typeof token.text === 'string') unit.text += unescapeHtml(token.text);
		}
	}
}

const newUnit = (kind: string): Unit => ({ kind, text: '', codespans: [], emphasis: [], links: [] });

export function unitsOf(tokens: Token[], out: Unit[] = []): Unit[] {
	for (const token of tokens) {
		if (token.type === 'heading' || token.type === 'paragraph' || token.type === 'text') {
			const unit = newUnit(token.type);
			inline('tokens' in token && token.tokens ? (token.tokens as Token[]) : [token], unit);
			out.push(unit);
		} else if (token.type === 'list') {
			for (const item of (token as Tokens.List).items) {
				const unit = newUnit('list item');
				const nested: Token[] = [];
				for (const part of item.tokens) {
					if (part.type === 'text' || part.type === 'paragraph') inline((part as Tokens.Text).tokens ?? [part], unit);
					else nested.push(part);
				}
				out.push(unit);
				unitsOf(nested, out);
			}
		} else if (token.type === 'table') {
			const table = token as Tokens.Table;
			for (const row of [table.header, ...table.rows]) {
				const unit = newUnit('table row');
				for (const cell of row) {
					inline(cell.tokens, unit);
					unit.text += ' | ';
				}
				out.push(unit);
			}
		} else if (token.type === 'blockquote') {
			unitsOf((token as Tokens.Blockquote).tokens, out);
		} else if (token.type === 'code') {
			const code = token as Tokens.Code;
			out.push({ ...newUnit('code'), code: { lang: (code.lang ?? '').trim(), text: code.text } });
		} else if (token.type === 'html') {
			const unit = newUnit('html');
			unit.text = (token as Tokens.HTML).text;
			for (const match of unit.text.matchAll(HREF)) unit.links.push(match[1]);
			out.push(unit);
		}
	}
	return out;
}

export function checkedPage(setId: string, page: DocManifestPage, markdown: string, sdk = false): CheckedPage {
	const tokens = marked.lexer(markdown);
	return { setId, page, name: `${setId}:${page.filePath}`, markdown, tokens, units: unitsOf(tokens), sdk };
}

/** A heading's anchor as GitHub makes it. */
export { anchorOf } from './anchors';

export function anchors(page: CheckedPage): Set<string> {
	return new Set(headingAnchors(page.units.filter((unit) => unit.kind === 'heading').map((unit) => unit.text)));
}

const codeTexts = (page: CheckedPage) => page.units.flatMap((u) => [...u.codespans, ...(u.code ? [u.code.text] : [])]);

const isMarker = (token: Token) => token.type === 'html' && /^<!-- generated: /.test(token.raw);

export function checkHeadings(pages: CheckedPage[]): string[] {
	const failures: string[] = [];
	for (const p of pages) {
		const first = p.tokens.find((t) => t.type !== 'space');
		if (first?.type !== 'heading' || (first as Tokens.Heading).depth !== 1 || (first as Tokens.Heading).text !== p.page.title) {
			failures.push(`${p.name}: does not open with "# ${p.page.title}"`);
		}
		const level1 = p.tokens.filter((t) => t.type === 'heading' && (t as Tokens.Heading).depth === 1).length;
		if (level1 > 1) failures.push(`${p.name}: has ${level1} level-1 headings`);
		if (!p.tokens.some((t) => t !== first && t.type !== 'space' && !isMarker(t))) failures.push(`${p.name}: has no text below its heading`);
	}
	return failures;
}

export function checkDescriptions(pages: CheckedPage[]): string[] {
	const failures: string[] = [];
	for (const p of pages) {
		const d = p.page.description;
		if (!d) failures.push(`${p.name}: has no description`);
		else if (/\n/.test(d)) failures.push(`${p.name}: has a description of more than one line`);
		else if (/[`*[\]<>#]|(^|\s)_\S/.test(d)) failures.push(`${p.name}: has Markdown in its description: "${d}"`);
		else if (d.length < 60 || d.length > 160) failures.push(`${p.name}: has a description of ${d.length} characters (60 to 160)`);
	}
	return failures;
}

/** Links: outside ones https: (or mailto:) only; others relative paths to a page of the same set, and anchors to its headings. */
export function checkLinks(pages: CheckedPage[]): string[] {
	const byFile = new Map(pages.map((p) => [`${p.setId}/${p.page.filePath}`, p]));
	const anchorsOf = new Map<CheckedPage, Set<string>>();
	const anchorSet = (p: CheckedPage) => anchorsOf.get(p) ?? anchorsOf.set(p, anchors(p)).get(p)!;
	const failures: string[] = [];
	for (const p of pages) {
		for (const href of p.units.flatMap((u) => u.links)) {
			if (/^https:/i.test(href) || /^mailto:/i.test(href)) continue;
			if (/^[a-z][a-z0-9+.-]*:/i.test(href)) {
				failures.push(`${p.name}: links to "${href}"; outside links are https: only`);
				continue;
			}
			const hash = href.indexOf('#');
			const target = hash < 0 ? href : href.slice(0, hash);
			const anchor = hash < 0 ? undefined : href.slice(hash + 1);
			let page: CheckedPage | undefined = p;
			if (target) {
				if (!target.endsWith('.md') || target.startsWith('/')) {
					failures.push(`${p.name}: links to "${href}", which is not a relative path to a page's .md file`);
					continue;
				}
				const file = path.posix.normalize(path.posix.join(path.posix.dirname(p.page.filePath), target));
				const other = pages.find((q) => q.page.filePath === file);
				page = byFile.get(`${p.setId}/${file}`);
				if (!page) {
					failures.push(
						other
							? `${p.name}: links to "${href}" in the other documentation set, which the Help tab cannot follow`
							: `${p.name}: links to "${href}", which is no page`
					);
					continue;
				}
			}
			if (anchor !== undefined && !anchorSet(page).has(anchor)) failures.push(`${p.name}: links to "${href}", but ${page.name} has no heading with the anchor "#${anchor}"`);
		}
	}
	return failures;
}

/** `core.…` and `quorex.…` ids in code: registered commands, modules, plug-ins, providers or events. */
export function checkIds(pages: CheckedPage[], known: ReadonlySet<string>): string[] {
	const failures: string[] = [];
	for (const p of pages) {
		for (const text of codeTexts(p)) {
			for (const match of text.matchAll(/(?<![\w./~-])(?:core|quorex)\.[A-Za-z0-9_-]+(?:\.[A-Za-z0-9_-]+)*/g)) {
				if (!known.has(match[0])) failures.push(`${p.name}: names "${match[0]}", which is no registered command, module, plug-in or event`);
			}
		}
	}
	return failures;
}

/** `…_cmd` names in code: commands of the core's command table. */
export function checkCoreCommands(pages: CheckedPage[], commands: ReadonlySet<string>): string[] {
	const failures: string[] = [];
	for (const p of pages) {
		for (const text of codeTexts(p)) {
			for (const match of text.matchAll(/\b[a-z][a-z0-9_]*_cmd\b/g)) {
				if (!commands.has(match[0])) failures.push(`${p.name}: names the core command "${match[0]}", which the command table does not have`);
			}
		}
	}
	return failures;
}

export const SHORTCUT = /^(?:(?:Ctrl|Alt|Shift|Super)\+)+\S+$|^F(?:[1-9]|1[0-2])$|^(?:Enter|Esc|Tab|Backspace|Delete|Space|Page Up|Page Down)$/;
// A key alone (`Enter`, `Esc`) also works dialogs and fields: it is held to a command only beside one.
const LONE_KEY = /^(?:Enter|Esc|Tab|Backspace|Delete|Space|Page Up|Page Down)$/;

export interface ShortcutCommand {
	id: string;
	label: string;
	shortcuts: string[];
}

/**
 * Shortcuts in inline code: each a default shortcut as the program labels it on Linux, and of the
 * command its paragraph, list item or table row names when it names one: by id in inline code,
 * else by its label in bold, in italics, in quotes or, in a table row, as a cell.
 */
export function checkShortcuts(pages: CheckedPage[], commands: readonly ShortcutCommand[]): string[] {
	const failures: string[] = [];
	for (const p of pages) {
		for (const unit of p.units) {
			for (const mac of unit.codespans.filter((c) => /^Cmd\+|⌘|⌥|⇧|⌃/.test(c))) failures.push(`${p.name}: gives the macOS shortcut "${mac}"`);
			const keys = unit.codespans.filter((c) => SHORTCUT.test(c));
			if (keys.length === 0) continue;
			const byId = commands.filter((c) => unit.codespans.includes(c.id));
			const labels = new Set([...unit.emphasis, ...[...unit.text.matchAll(/["“]([^"”]+)["”]/g)].map((m) => m[1]), ...(unit.kind === 'table row' ? unit.text.split(' | ') : [])].map((t) => t.trim()));
			const named = byId.length ? byId : commands.filter((c) => labels.has(c.label));
			for (const key of keys) {
				if (LONE_KEY.test(key) && named.length === 0) continue;
				const owners = commands.filter((c) => c.shortcuts.includes(key));
				if (owners.length === 0) failures.push(`${p.name}: gives "${key}", which is no command's default shortcut`);
				else if (named.length && !named.some((c) => c.shortcuts.includes(key))) {
					failures.push(
						`${p.name}: gives "${key}" beside ${named.map((c) => `"${c.label}" (${c.id})`).join(', ')}, but it is the default shortcut of ${owners.map((c) => c.id).join(', ')}`
					);
				}
			}
		}
	}
	return failures;
}

/** "Settings → X": X begins with a settings category's label. */
export function checkSettingsPaths(pages: CheckedPage[], categories: readonly string[]): string[] {
	const longestFirst = [...categories].sort((a, b) => b.length - a.length);
	const failures: string[] = [];
	for (const p of pages) {
		for (const unit of p.units) {
			if (unit.code) continue;
			for (const match of unit.text.matchAll(/Settings → /g)) {
				const after = unit.text.slice(match.index + match[0].length).split('\n')[0];
				const rest = after.replace(/^[*"“_]+/, '');
				if (!longestFirst.some((c) => rest.startsWith(c) && !/^[\p{L}\p{N}]/u.test(rest.slice(c.length)))) {
					failures.push(`${p.name}: names "Settings → ${after.slice(0, 40)}", which begins with no settings category`);
				}
			}
		}
	}
	return failures;
}

/** `api.<namespace>.<member>` (or `api.<member>`) in code: members of the plug-in interface object. */
export function checkApiMembers(pages: CheckedPage[], members: ReadonlySet<string>): string[] {
	const namespaces = new Set([...members].map((m) => m.split('.')[0]));
	const failures: string[] = [];
	for (const p of pages) {
		for (const text of codeTexts(p)) {
			for (const match of text.matchAll(/(?<![\w.$])api\.([A-Za-z_$][\w$]*)(?:\.([A-Za-z_$][\w$]*))?/g)) {
				const [whole, space, member] = match;
				const ok = member === undefined ? namespaces.has(space) : members.has(`${space}.${member}`) || members.has(space);
				if (!ok) failures.push(`${p.name}: names "${whole}", which the plug-in interface object does not have`);
			}
		}
	}
	return failures;
}

/** `ts` blocks compile, each a module of its own, in one in-memory program with the given options. */
export function checkTypeScript(pages: CheckedPage[], options: ts.CompilerOptions, root: string): string[] {
	const blocks = new Map<string, { page: CheckedPage; index: number }>();
	const texts = new Map<string, string>();
	for (const p of pages) {
		if (p.sdk) continue;
		p.units
			.filter((u) => u.code && (u.code.lang === 'ts' || u.code.lang === 'typescript'))
			.forEach((u, i) => {
				const file = path.join(root, '.doc-examples', p.setId, `${p.page.slug || 'index'}.${i + 1}.ts`);
				blocks.set(file, { page: p, index: i + 1 });
				texts.set(file, `${u.code!.text}\nexport {};\n`);
			});
	}
	if (blocks.size === 0) return [];
	// Examples may import components, as plug-in sources do.
	texts.set(path.join(root, '.doc-examples', 'components.d.ts'), "declare module '*.svelte' {\n\tconst component: import('svelte').Component<any>;\n\texport default component;\n}\n");
	const host = ts.createCompilerHost(options);
	const { fileExists, readFile, getSourceFile } = host;
	host.fileExists = (file) => texts.has(file) || fileExists.call(host, file);
	host.readFile = (file) => texts.get(file) ?? readFile.call(host, file);
	host.getSourceFile = (file, language, ...rest) =>
		texts.has(file) ? ts.createSourceFile(file, texts.get(file)!, language, true) : getSourceFile.call(host, file, language, ...rest);
	const program = ts.createProgram({ rootNames: [...texts.keys()], options, host });
	const failures: string[] = [];
	for (const [file, { page, index }] of blocks) {
		const source = program.getSourceFile(file)!;
		for (const d of [...program.getSyntacticDiagnostics(source), ...program.getSemanticDiagnostics(source)]) {
			const line = d.start === undefined ? 0 : source.getLineAndCharacterOfPosition(d.start).line + 1;
			failures.push(`${page.name}: ts block ${index}, line ${line}: ${ts.flattenDiagnosticMessageText(d.messageText, ' ')}`);
		}
	}
	return failures;
}

const FOREIGN: [RegExp, string][] = [
	[/(?<![\w/])[A-Za-z]:[\\/]/, 'a drive letter'],
	[/\\(?:Users|Windows|Program Files|AppData)\b/i, 'a Windows path'],
	[/%[A-Z_]+%/, 'a Windows environment variable'],
	[/\bpowershell\b|\bpwsh\b/i, 'PowerShell'],
	[/(?:^|[\s`("'])(?:\/Users\/|~\/Library\/|\/Applications\/)/, 'a macOS path']
];

/** The Linux program only: no drive letters, Windows or macOS paths, or PowerShell. */
export function checkLinuxOnly(pages: CheckedPage[]): string[] {
	const failures: string[] = [];
	for (const p of pages) {
		for (const unit of p.units) {
			if (unit.code && /^(?:powershell|ps1|pwsh|bat|cmd)$/i.test(unit.code.lang)) failures.push(`${p.name}: has a ${unit.code.lang} code block`);
			const text = unit.code ? unit.code.text : unit.text;
			for (const [pattern, what] of FOREIGN) if (pattern.test(text)) failures.push(`${p.name}: has ${what}: "${text.match(pattern)![0].trim()}"`);
		}
	}
	return failures;
}

const CARD = /<a class="help-card" href="([^"]*)"><strong>([^<]*)<\/strong><span>([^<]*)<\/span><\/a>/g;

/**
 * The home page and each section's index page (but one with a generated table) hold one link card
 * for each page and subsection of their section, in order, each with its title and a summary.
 */
export function checkIndexCards(pages: CheckedPage[], set: { id: string; looseTopPages: DocManifestPage[]; sections: DocManifestSection[] }): string[] {
	const bySlug = new Map(pages.filter((p) => p.setId === set.id).map((p) => [p.page.slug, p]));
	const failures: string[] = [];
	const check = (slug: string, own: DocManifestPage[], children: DocManifestSection[]) => {
		const index = bySlug.get(slug);
		if (!index || /^<!-- generated: /m.test(index.markdown)) return;
		const base = (s: string) => (slug ? s.slice(slug.length + 1) : s);
		const cards = [...index.markdown.matchAll(CARD)];
		const found = cards.map((m) => m[1]);
		const expected = [...own.map((p) => `./${base(p.slug)}.md`), ...children.map((c) => `./${base(c.id)}/index.md`)];
		if (found.join('\n') !== expected.join('\n')) {
			failures.push(`${index.name}: has the cards ${JSON.stringify(found)}, not ${JSON.stringify(expected)}`);
			return;
		}
		const titles = [...own.map((p) => p.title), ...children.map((c) => c.title)];
		cards.forEach((m, i) => {
			if (m[2] !== titles[i]) failures.push(`${index.name}: card ${i + 1} is titled "${m[2]}", not "${titles[i]}"`);
			if (!m[3].trim()) failures.push(`${index.name}: card ${i + 1} has no summary`);
		});
	};
	const visit = (section: DocManifestSection) => {
		check(section.id, section.pages, section.sections);
		section.sections.forEach(visit);
	};
	check('', set.looseTopPages, set.sections);
	set.sections.forEach(visit);
	return failures;
}
