// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { addHelpSpotMarkup, addTourTargetMarkup, removeHelpSpotMarkup, removeTourTargetMarkup, HELP_IMPORT } from './author-markup';

const script = (body = "\timport { x } from './x';\n") => `<script lang="ts">\n${body}</script>\n\n`;
const host = 'src/lib/Host.svelte';

describe('adding a help spot', () => {
	it.each([
		{
			name: 'after the tag name at a source location on an opening tag',
			source: `${script()}<nav class="n">\n\t<div class="fav">Favorites</div>\n</nav>\n`,
			spot: { id: 'nav.fav', sourceLoc: { file: host, line: 6, column: 2 } },
			expected: `<script lang="ts">\n\timport { x } from './x';\n\t${HELP_IMPORT}\n</script>\n\n<nav class="n">\n\t<div data-help-id="nav.fav" {@attach helpById('nav.fav')} class="fav">Favorites</div>\n</nav>\n`
		},
		{
			name: 'into the element with the tutorial target, before its closing ">"',
			source: `${script()}<nav>\n\t<section class="a" data-tour="favs">\n\t</section>\n</nav>\n`,
			spot: { id: 'favs.help', tourTargetId: 'favs' },
			expected: `<script lang="ts">\n\timport { x } from './x';\n\t${HELP_IMPORT}\n</script>\n\n<nav>\n\t<section class="a" data-tour="favs"\n\t\tdata-help-id="favs.help" {@attach helpById('favs.help')}>\n\t</section>\n</nav>\n`
		},
		{
			name: 'a location past the file falls back to the first line with an attachment and no help id',
			source: `${script()}<!-- <b {@attach a}> -->\n<div>\n\t<span {@attach tip('x')}>x</span>\n</div>\n`,
			spot: { id: 's', sourceLoc: { file: host, line: 99, column: 1 } },
			expected: `<script lang="ts">\n\timport { x } from './x';\n\t${HELP_IMPORT}\n</script>\n\n<!-- <b {@attach a}> -->\n<div>\n\t<span {@attach tip('x')}\n\t\tdata-help-id="s" {@attach helpById('s')}>x</span>\n</div>\n`
		},
		{
			name: 'else the first markup line beginning with "<", its ">" on a line of its own',
			source: `${script()}<header\n\tclass="h"\n\tonclick={() => a > b}\n>\n</header>\n`,
			spot: { id: 'h' },
			expected: `<script lang="ts">\n\timport { x } from './x';\n\t${HELP_IMPORT}\n</script>\n\n<header\n\tclass="h"\n\tonclick={() => a > b}\n\tdata-help-id="h" {@attach helpById('h')}\n>\n</header>\n`
		},
		{
			name: 'a component without a script gets one',
			source: `<div />\n`,
			spot: { id: 'd' },
			expected: `<script lang="ts">\n\t${HELP_IMPORT}\n</script>\n\n<div\n\tdata-help-id="d" {@attach helpById('d')}/>\n`
		}
	])('$name', ({ source, spot, expected }) => {
		expect(addHelpSpotMarkup(source, { hostFile: host, ...spot })).toBe(expected);
	});

	it('leaves an attached spot as it is and adds no second import', () => {
		const source = `${script(`\t${HELP_IMPORT}\n`)}<div data-help-id="a" {@attach helpById('a')}></div>\n`;
		expect(addHelpSpotMarkup(source, { id: 'a', hostFile: host })).toBe(source);
		const kit = `${script("\timport { Button, helpById } from 'brenmoor-ui';\n")}<div\n\tdata-help-id="k"\n\t{@attach helpById('k')}\n></div>\n`;
		expect(addHelpSpotMarkup(kit, { id: 'k', hostFile: host })).toBe(kit);
	});

	it('gives an attachment without its attribute the attribute, in the same tag', () => {
		const source = `${script(`\t${HELP_IMPORT}\n`)}<div class="x" {@attach helpById('a')}></div>\n`;
		expect(addHelpSpotMarkup(source, { id: 'a', hostFile: host })).toContain(`<div class="x" data-help-id="a" {@attach helpById('a')}></div>`);
		const conditional = `${script(`\t${HELP_IMPORT}\n`)}<div\n\tdata-help-id={picker ? undefined : 'p'}\n\t{@attach !picker && helpById('p')}\n></div>\n`;
		expect(addHelpSpotMarkup(conditional, { id: 'p', hostFile: host })).toBe(conditional);
	});

	it('rewrites the older form and replaces its imports', () => {
		const source = script(
			"\timport { help } from '$lib/help/help-attachment';\n\timport { getHelpSpotContent } from '$lib/help/load-help-spots';\n"
		) + `<div data-help-id="o" {@attach help(getHelpSpotContent("o"))}></div>\n`;
		expect(addHelpSpotMarkup(source, { id: 'o', hostFile: host })).toBe(
			`<script lang="ts">\n\t${HELP_IMPORT}\n</script>\n\n<div data-help-id="o" {@attach helpById('o')}></div>\n`
		);
	});

	it('fails when the file has no opening tag', () => {
		expect(() => addHelpSpotMarkup(script(), { id: 'none', hostFile: host })).toThrow(
			'Could not find an insertion point in src/lib/Host.svelte for help spot none'
		);
	});
});

describe('removing a help spot', () => {
	it('removes the attribute, both attachment forms and, with the last one, the import', () => {
		const source =
			script(`\timport { x } from './x';\n\t${HELP_IMPORT}\n`) +
			`<nav\n\tclass="n"\n\tdata-help-id="a"\n\t{@attach helpById('a')}\n>\n\t<div data-help-id="b" {@attach help(getHelpSpotContent('b'))}></div>\n\t<p data-help-id="c" {@attach helpById('c')}></p>\n</nav>\n`;
		const withoutA = removeHelpSpotMarkup(source, 'a');
		expect(withoutA).toContain(`<nav\n\tclass="n"\n>`);
		expect(withoutA).toContain(HELP_IMPORT);
		const none = removeHelpSpotMarkup(removeHelpSpotMarkup(withoutA, 'b'), 'c');
		expect(none).toBe(`<script lang="ts">\n\timport { x } from './x';\n</script>\n\n<nav\n\tclass="n"\n>\n\t<div></div>\n\t<p></p>\n</nav>\n`);
	});

	it('removes a conditional attachment and attribute', () => {
		const source = `${script(`\t${HELP_IMPORT}\n`)}<div\n\tdata-help-id={picker ? undefined : 'p'}\n\tclass="bar"\n\t{@attach !picker && helpById('p')}\n></div>\n`;
		expect(removeHelpSpotMarkup(source, 'p')).toBe(`<script lang="ts">\n</script>\n\n<div\n\tclass="bar"\n></div>\n`);
	});
});

describe('tutorial targets', () => {
	const source = `${script()}<div class="a">\n\t<span>b</span>\n</div>\n`;

	it.each([
		{ name: 'at the source location', loc: { file: host, line: 6, column: 2 }, expected: '\t<span data-tour="t">b</span>' },
		{ name: 'in the first opening tag of the markup', loc: undefined, expected: '<div data-tour="t" class="a">' }
	])('adds the attribute $name', ({ loc, expected }) => {
		const out = addTourTargetMarkup(source, { id: 't', sourceLoc: loc });
		expect(out).toContain(expected);
		expect(addTourTargetMarkup(out, { id: 't' })).toBe(out);
		expect(removeTourTargetMarkup(out, 't')).toBe(source);
	});

	it('fails without an opening tag', () => {
		expect(() => addTourTargetMarkup(script(), { id: 't' })).toThrow('Could not find an open tag for data-tour="t"');
	});
});
