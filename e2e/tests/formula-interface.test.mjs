// Formulas parsed by the interface's own parser are accepted and evaluated by the core as written.
import assert from 'node:assert/strict';
import { randomUUID } from 'node:crypto';
import { mkdir, realpath, writeFile } from 'node:fs/promises';
import path from 'node:path';
import { test } from 'node:test';
import { openInExplorerTab, waitForNames } from '../lib/explorer.mjs';
import { interfaceModule } from '../lib/interface.mjs';
import { callCore, openMainPage, sharedBrowser } from '../lib/page.mjs';
import { allColumnsView } from '../lib/workspace.mjs';

process.env.TZ = 'UTC';
const browser = sharedBrowser();
const { parseFormula } = await interfaceModule('src/lib/workspace/formula/formula-parser.logic.ts');
const { FORMULA_CATALOG, FORMULA_FUNCTIONS } = await interfaceModule('src/lib/workspace/formula/formula-catalog.data.ts');

const num = (value) => ({ kind: 'number', value });
const text = (value) => ({ kind: 'text', value });
const bool = (value) => ({ kind: 'boolean', value });
const list = (...items) => ({ kind: 'list', items });

// Expected for the first file: Price 12.5, Title "Alpha", Tags red and blue, Due 2024-03-15.
const FORMULAS = [
	['1 + 2 * 3 ^ 2 ^ 2', num(163)],
	['(1 + 2) * 3', num(9)],
	['10 - 4 - 3', num(3)],
	['2 ^ 3 ^ 2', num(512)],
	['(-2) ^ 2', num(4)],
	['-2 ^ 2', num(-4)],
	['true ? 1 : false ? 2 : 3', num(1)],
	['false ? 1 : false ? 2 : 3', num(3)],
	['NOT false && true', bool(true)],
	['prop("Price") * 2', num(25)],
	['prop("price") + 1', num(13.5)],
	// Cost is empty: beside numbers it counts as 0.
	['prop("Cost") + prop("Price") + 1', num(13.5)],
	['prop("Cost") + prop("Price") * 6.4 + 1', num(81)],
	// a.md's Sources are b.md and c.md, of 30 and 50 Pages.
	['prop("Cost") + prop("Sum of Pages") + 1', num(81)],
	['prop("TITLE").length()', num(5)],
	['prop("{priceId}") * 10', num(125)],
	['"a".upper().lower().length()', num(1)],
	['prop("Title").upper()', text('ALPHA')],
	['COUNT(prop("Tags"))', num(2)],
	['prop("Tags").includes("red")', bool(true)],
	['sliceText("abcdef", 1, 3)', text('bc')],
	['"tab\\tq\\"uote\\\\" + \'\\u0041\'', text('tab\tq"uote\\A')],
	['"💶" + "x"', text('💶x')],
	['/* note */ 1 + 2 // end', num(3)],
	['let(x, 4, x * x)', num(16)],
	['lets(a, 2, b, a + 3, a * b)', num(10)],
	['map([1, 2, 3], current * 2)', list(num(2), num(4), num(6))],
	['map([10, 20], index)', list(num(0), num(1))],
	['filter(prop("Tags"), current != "red")', list(text('blue'))],
	['sum(map(prop("Tags"), length(current)))', num(7)],
	["join(sort(prop(\"Tags\")), \"+\")", text("blue+red")],
	['formatDate(prop("Due"), "YYYY-MM-DD")', text('2024-03-15')],
	['year(prop("Due"))', num(2024)],
	['dateBetween(prop("Due"), parseDate("2024-03-01"), "days")', num(14)],
	['prop("Due").dateAdd(1, "months").formatDate("YYYY-MM-DD")', text('2024-04-15')],
	['if(prop("Price") > 10, "big", "small")', text('big')],
	['ifs(prop("Price") > 50, "high", prop("Price") > 10, "mid", "low")', text('mid')],
	['[1, 2, 3].reverse().first()', num(3)],
	['round(1234.5678, 2)', num(1234.57)],
	['abs(-5) + floor(2.7) + ceil(2.1)', num(10)],
	['contains("hello", "ell") and startsWith("hello", "he")', bool(true)],
	['empty(null) || empty("")', bool(true)],
	['substring(prop("Title"), 1)', text('lpha')],
	['max(1, 5, 3) - min(4, 2)', num(3)],
	['replaceAll("a-b-c", "-", "+")', text('a+b+c')],
	['format(-0)', text('-0')]
];

async function workspace(page, root) {
	const { workspaceId } = await callCore(page, 'init_workspace_cmd', { path: root, name: 'Formulas' });
	const ids = { price: randomUUID(), title: randomUUID(), tags: randomUUID(), due: randomUUID(), cost: randomUUID(), pages: randomUUID(), sumOfPages: randomUUID() };
	const make = async (key, displayName, propertyType, config = {}) => {
		const made = await callCore(page, 'create_property_cmd', { workspacePath: root, name: key, displayName, propertyType, config, propertyId: ids[key] });
		ids[key] = made.id;
	};
	await make('price', 'Price', 'number');
	await make('title', 'Title', 'text');
	await make('tags', 'Tags', 'tags', { options: [] });
	await make('due', 'Due', 'date');
	// Set for no file.
	await make('cost', 'Cost', 'number');
	const red = randomUUID();
	const blue = randomUUID();
	// The Tags options are the profile's global tags.
	await callCore(page, 'upsert_global_tag_cmd', { request: { tagId: red, label: 'red' } });
	await callCore(page, 'upsert_global_tag_cmd', { request: { tagId: blue, label: 'blue' } });
	const files = [
		['a.md', 12.5, 'Alpha', [red, blue], Date.UTC(2024, 2, 15)],
		['b.md', 3, 'beta gamma', [], Date.UTC(2025, 0, 1)],
		['c.md', 100, 'Ünïcode 💶', [blue], Date.UTC(2023, 11, 31)]
	];
	const fileIds = [];
	for (const [name, price, title, tags, due] of files) {
		const filePath = path.join(root, name);
		await writeFile(filePath, `# ${name}\n`);
		const set = (propertyId, value) =>
			callCore(page, 'set_file_property_value_cmd', { workspacePath: root, filePath, filename: name, propertyId, value });
		const { cell } = await set(ids.price, { valueNumber: price });
		fileIds.push(cell.fileId);
		await set(ids.title, { valueText: title });
		if (tags.length > 0) await set(ids.tags, { selectedOptions: tags });
		await set(ids.due, { valueDate: due, valueDateIncludeTime: false });
	}
	// A Rollup summing the Pages of the files a Relation names.
	await make('pages', 'Pages', 'number');
	for (const [name, pages] of [['b.md', 30], ['c.md', 50]])
		await callCore(page, 'set_file_property_value_cmd', { workspacePath: root, filePath: path.join(root, name), filename: name, propertyId: ids.pages, value: { valueNumber: pages } });
	const { property: sources } = await callCore(page, 'create_relation_property_cmd', {
		workspacePath: root,
		targetWorkspacePath: root,
		displayName: 'Sources',
		counterpartDisplayName: null,
		direction: 'one-way'
	});
	const target = (name, index) => ({ workspacePath: root, targetWorkspaceId: workspaceId, fileId: fileIds[index], filePath: path.join(root, name), filename: name, isDir: false });
	await callCore(page, 'set_file_relations_cmd', {
		workspacePath: root,
		filePath: path.join(root, 'a.md'),
		filename: 'a.md',
		propertyId: sources.id,
		targets: [target('b.md', 1), target('c.md', 2)]
	});
	await make('sumOfPages', 'Sum of Pages', 'rollup', { rollupRelationPropertyId: sources.id, rollupSourcePropertyId: ids.pages, rollupCalculation: 'sum', rollupOutputType: 'number' });
	return { workspaceId, ids, fileIds };
}

function definition(parsed) {
	return {
		version: 1,
		source: parsed.canonicalSource,
		ast: parsed.ast,
		outputType: parsed.outputType,
		dependencies: parsed.dependencies,
		layout: {},
		viewport: { x: 0, y: 0, zoom: 1 }
	};
}

async function cells(page, workspaceId, fileIds, propertyIds) {
	const reply = await callCore(page, 'get_workspace_cells_cmd', {
		request: {
			workspaceId,
			cells: fileIds.flatMap((fileId) => propertyIds.map((propertyId) => ({ fileId, propertyId }))),
			demand: 'presentation',
			requestRevision: 1
		}
	});
	return new Map(reply.cells.map((c) => [`${c.fileId}/${c.propertyId}`, c.value?.formulaResult]));
}

/**
 * Waits until a formula cell reads `expected`: a checkbox by its state, list chips joined by ", ",
 * anything else by its text.
 */
async function waitForFormulaCell(page, file, columnId, expected, why) {
	const selector = `[role="row"][data-path$="/${file}"] [role="gridcell"][data-column-id="${columnId}"] .formula-result`;
	const read = (selector) => {
		const result = document.querySelector(selector);
		if (!result) return null;
		const state = result.getAttribute('data-state');
		if (state === 'boolean') return result.querySelector('.fr-check')?.getAttribute('aria-label');
		if (state === 'list') return [...result.querySelectorAll('.fr-chip')].map((c) => c.textContent.trim()).join(', ');
		return result.textContent.trim();
	};
	await page
		.waitForFunction(([selector, expected, read]) => new Function(`return (${read})`)()(selector) === expected, [selector, expected, read.toString()], { timeout: 15_000 })
		.catch(async () => assert.fail(`${file} ${columnId}: expected ${expected}, saw ${await page.evaluate(([s, r]) => new Function(`return (${r})`)()(s), [selector, read.toString()])}; ${why()}`));
}

/** What a Details cell shows for a ready value. */
const shown = (value) =>
	value.kind === 'list' ? value.items.map(shown).join(', ') : value.kind === 'empty' ? '' : String(value.value);

async function typedFormulas(page, quorex, why) {
	const folder = path.join(quorex.dirs.HOME, 'Formulas');
	await mkdir(folder);
	const root = await realpath(folder);
	const { workspaceId, ids, fileIds } = await workspace(page, root);
	const properties = (await callCore(page, 'get_properties_cmd', { workspacePath: root })).filter((p) => p.type !== 'formula');

	const sent = new Map();
	for (const [index, [written, expected]] of FORMULAS.entries()) {
		const source = written.replace('{priceId}', ids.price);
		const parsed = parseFormula(source, properties);
		assert.ok(parsed.ok, `${source}: ${JSON.stringify(parsed.diagnostics)}`);
		const propertyId = randomUUID();
		const config = { formula: definition(parsed) };
		await callCore(page, 'create_property_cmd', {
			workspacePath: root,
			name: `f${index}`,
			displayName: `F${index}`,
			propertyType: 'formula',
			config,
			propertyId
		}).catch((error) => assert.fail(`${source}: ${error.message}`));
		sent.set(propertyId, { source, expected, formula: config.formula });
	}

	const answered = await cells(page, workspaceId, fileIds, [...sent.keys()]);
	for (const [propertyId, { source, expected }] of sent) {
		const result = answered.get(`${fileIds[0]}/${propertyId}`);
		assert.equal(result?.status, 'ready', `${source}: ${JSON.stringify(result)}`);
		assert.deepEqual(result.value, expected, source);
		for (const fileId of fileIds.slice(1)) {
			assert.notEqual(answered.get(`${fileId}/${propertyId}`)?.status, 'pending', source);
		}
	}

	const stored = await callCore(page, 'get_properties_cmd', { workspacePath: root });
	for (const property of stored.filter((p) => p.type === 'formula')) {
		const { formula } = sent.get(property.id);
		const back = property.config.formula;
		assert.deepEqual(
			{ source: back.source, ast: back.ast, outputType: back.outputType, dependencies: back.dependencies },
			{ source: formula.source, ast: formula.ast, outputType: formula.outputType, dependencies: formula.dependencies },
			formula.source
		);
	}

	// A person types the folder's path into the path bar and reads every formula column of a.md.
	await callCore(page, 'save_workspace_view_cmd', {
		path: root,
		view: allColumnsView(['name', ...[...sent.keys()].map((id) => `prop_${id}`)], { nameWidth: 120, width: 90 })
	});
	await openInExplorerTab(page, quorex.dirs.HOME);
	const bar = page.getByRole('toolbar', { name: 'Path bar' });
	await bar.getByRole('button', { name: 'Type a path' }).click();
	await bar.getByRole('textbox', { name: 'Path' }).fill(root);
	await bar.getByRole('textbox', { name: 'Path' }).press('Enter');
	await waitForNames(page, ['a.md', 'b.md', 'c.md'], why);
	for (const [propertyId, { source, expected }] of sent) {
		await waitForFormulaCell(page, 'a.md', `prop_${propertyId}`, shown(expected), () => `${source}; ${why()}`);
	}
	if (process.env.FORMULA_SCREENSHOT) await page.screenshot({ path: process.env.FORMULA_SCREENSHOT });
}

async function functionBounds(page, quorex) {
	const folder = path.join(quorex.dirs.HOME, 'Bounds');
	await mkdir(folder);
	const root = await realpath(folder);
	const { workspaceId, fileIds } = await workspace(page, root);

	const at = { start: 0, end: 0 };
	const call = (name, count) => ({
		kind: 'call',
		id: 'formula.root.argument.0',
		span: at,
		functionName: name,
		arguments: Array.from({ length: count }, (_, i) => {
			const id = `formula.root.argument.0.argument.${i}`;
			const binding = (name === 'let' && i === 0) || (name === 'lets' && i % 2 === 0 && i < count - 1);
			return binding ? { kind: 'variable', id, span: at, name: `v${i}` } : { kind: 'literal', id, span: at, value: null };
		})
	});
	const cases = [];
	for (const f of FORMULA_FUNCTIONS) {
		const counts = [[f.minArguments, true]];
		if (f.maxArguments !== undefined && f.maxArguments !== f.minArguments) counts.push([f.maxArguments, true]);
		if (f.minArguments > 0) counts.push([f.minArguments - 1, false]);
		if (f.maxArguments !== undefined) counts.push([f.maxArguments + 1, false]);
		for (const [count, fits] of counts) {
			if ((f.name === 'ifs' || f.name === 'lets') && count % 2 === 0 && fits) continue;
			const propertyId = randomUUID();
			const ast = { kind: 'call', id: 'formula.root', span: at, functionName: 'format', arguments: [call(f.name, count)] };
			// The core's type inference refuses some counts at once; the others fail when evaluated.
			const refused = await callCore(page, 'create_property_cmd', {
				workspacePath: root,
				name: `${f.name}-${count}`,
				displayName: `${f.name} ${count}`,
				propertyType: 'formula',
				config: { formula: { version: 1, source: '', ast, outputType: { kind: 'text' }, dependencies: [], layout: {}, viewport: { x: 0, y: 0, zoom: 1 } } },
				propertyId
			}).then(
				() => undefined,
				(error) => error.message
			);
			cases.push({ propertyId, name: f.name, count, fits, refused });
		}
	}
	const created = cases.filter((c) => c.refused === undefined);
	const answered = await cells(page, workspaceId, fileIds.slice(0, 1), created.map((c) => c.propertyId));
	for (const { propertyId, name, count, fits, refused } of cases) {
		const result = answered.get(`${fileIds[0]}/${propertyId}`);
		const message = refused ?? (result?.status === 'error' ? result.message : '');
		assert.equal(message.includes(`${name}() requires`), !fits, `${name} with ${count}: ${refused ?? JSON.stringify(result)}`);
	}
}

async function catalogueExamples(page, quorex) {
	const folder = path.join(quorex.dirs.HOME, 'Examples');
	await mkdir(folder);
	const root = await realpath(folder);
	const { workspaceId, fileIds } = await workspace(page, root);
	const properties = await callCore(page, 'get_properties_cmd', { workspacePath: root });
	const made = [];
	for (const [index, example] of FORMULA_CATALOG.flatMap((entry) => entry.examples).entries()) {
		const parsed = parseFormula(example, properties);
		assert.ok(parsed.ok, `${example}: ${JSON.stringify(parsed.diagnostics)}`);
		const propertyId = randomUUID();
		// The core infers the same output type, or it refuses the definition.
		await callCore(page, 'create_property_cmd', {
			workspacePath: root,
			name: `e${index}`,
			displayName: `E${index}`,
			propertyType: 'formula',
			config: { formula: definition(parsed) },
			propertyId
		}).catch((error) => assert.fail(`${example}: ${error.message}`));
		made.push({ propertyId, example });
	}
	const answered = await cells(page, workspaceId, fileIds.slice(0, 1), made.map((m) => m.propertyId));
	for (const { propertyId, example } of made) {
		const result = answered.get(`${fileIds[0]}/${propertyId}`);
		assert.equal(result?.status, 'ready', `${example}: ${JSON.stringify(result)}`);
	}
}

test('the core accepts, evaluates and gives back what the interface parses', async (t) => {
	const { quorex, page, why } = await openMainPage(t, browser(), { viewport: { width: 1600, height: 900 } });
	await t.test('formulas typed by a person evaluate to their expected values and show in their columns', () =>
		typedFormulas(page, quorex, why)
	);
	await t.test("every function's argument bounds equal the core's", () => functionBounds(page, quorex));
	await t.test("the core accepts every catalogue example with the interface's output type", () => catalogueExamples(page, quorex));
});
