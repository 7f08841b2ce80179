// The reference tables the build puts at each `<!-- generated: <kind> -->` line of a page, made
// from the program's own registries (program-facts.ts) and the SDK's declarations.
import { code, sdkIndexCards } from './sdk.mjs';

/** @typedef {import('./program-facts').ProgramFacts} ProgramFacts */
/** @typedef {import('./sdk.mjs').SdkDeclaration} SdkDeclaration */

export const MARKER = /^<!-- generated: ([a-z-]+) -->$/;

/** A table cell's text: one line, its pipes escaped. @param {string} text */
const cell = (text) => text.replace(/\s*\n\s*/g, ' ').replace(/\|/g, '\\|');

/** @param {string[]} head @param {string[][]} rows */
function table(head, rows) {
	return [`| ${head.join(' | ')} |`, `| ${head.map(() => '---').join(' | ')} |`, ...rows.map((row) => `| ${row.map(cell).join(' | ')} |`)].join('\n');
}

/** @param {string[]} items */
const codes = (items) => items.map(code).join(', ');

/** The file types a provider answers for: extensions (else MIME types), categories, or its own test. @param {{ extensions: string[], mimeTypes: string[], categories: string[], matchesByTest: boolean }} p */
function fileTypes(p) {
	const parts = [];
	if (p.extensions.length) parts.push(codes(p.extensions.map((e) => `.${e}`)));
	if (p.mimeTypes.length && !p.extensions.length) parts.push(`MIME ${codes(p.mimeTypes)}`);
	if (p.categories.length) parts.push(`${p.categories.length === 1 ? 'category' : 'categories'} ${p.categories.join(', ')}`);
	if (parts.length === 0) parts.push(p.matchesByTest ? 'files it recognizes by their contents or folder layout' : 'all files');
	return parts.join('; ');
}

const yes = (/** @type {boolean} */ value) => (value ? 'Yes' : 'No');

/** @type {Record<string, (facts: ProgramFacts, sdk: SdkDeclaration[]) => string>} */
const KINDS = {
	commands: (facts) =>
		table(
			['Command', 'ID', 'Category', 'Description'],
			facts.commands.map((c) => [c.label || c.id, code(c.id), c.category, c.description])
		),
	shortcuts: (facts) =>
		table(
			['Command', 'ID', 'Default shortcut'],
			facts.commands.filter((c) => c.shortcuts.length > 0).map((c) => [c.label || c.id, code(c.id), codes(c.shortcuts)])
		),
	'approved-commands': (facts) =>
		table(
			['Command', 'Arguments', 'Result', 'Permission', 'Platform', 'Typed alternative'],
			facts.approvedCommands.map((c) => [
				code(c.command),
				c.args.length ? c.args.map(([name, type, required]) => `${code(name)} (${type}${required ? '' : ', optional'})`).join(', ') : 'none',
				c.result,
				c.permission ? code(c.permission) : 'none',
				c.platform,
				c.typedAlternative ? code(c.typedAlternative) : ''
			])
		),
	permissions: (facts) => table(['Permission', 'What it allows', 'Risk'], facts.permissions.map((p) => [code(p.permission), p.description, p.risk])),
	'gated-operations': (facts) => table(['Operation', 'Permission it needs'], facts.gatedOperations.map((g) => [code(`api.${g.member}`), code(g.permission)])),
	events: (facts) => table(['Event', 'Description'], facts.events.map((e) => [code(e.id), e.description])),
	'file-viewing': (facts) =>
		table(
			['Viewer', 'File types', 'Thumbnails', 'Editing', 'Page tab', 'Markdown embed'],
			[...facts.previews]
				.sort((a, b) => a.name.localeCompare(b.name))
				.map((p) => [p.name, fileTypes(p), yes(p.thumbnail), yes(p.editable), yes(p.pageTab), yes(p.embed)])
		),
	'metadata-support': (facts) =>
		table(
			['Extractor', 'File types', 'Fields'],
			[...facts.metadata].sort((a, b) => a.name.localeCompare(b.name)).map((m) => [m.name, fileTypes(m), m.fields.join(', ')])
		),
	'thumbnail-support': (facts) =>
		table(
			['File types', 'Thumbnail drawn by'],
			[...facts.previews]
				.filter((p) => p.thumbnail)
				.sort((a, b) => a.name.localeCompare(b.name))
				.map((p) => [fileTypes(p), p.name])
		),
	'sdk-index': (_facts, sdk) => sdkIndexCards(sdk)
};

export const TABLE_KINDS = Object.keys(KINDS);

/**
 * The page with each marker's table put after it; unknown markers are reported.
 * @param {string} text
 * @param {ProgramFacts} facts
 * @param {SdkDeclaration[]} sdk
 * @returns {{ text: string, kinds: string[], unknown: string[] }}
 */
export function fillTables(text, facts, sdk) {
	/** @type {string[]} */
	const kinds = [];
	/** @type {string[]} */
	const unknown = [];
	const lines = text.split('\n').flatMap((line) => {
		const kind = MARKER.exec(line)?.[1];
		if (!kind) return [line];
		const render = KINDS[kind];
		if (!render) {
			unknown.push(kind);
			return [line];
		}
		kinds.push(kind);
		return [line, '', render(facts, sdk)];
	});
	return { text: lines.join('\n'), kinds, unknown };
}
