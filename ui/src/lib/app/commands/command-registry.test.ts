// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { CommandRegistry } from './command-registry';
import type { Command } from './types';

const cmd = (id: string, extra: Partial<Command> = {}): Command => ({ id, label: id, action: () => {}, ...extra });

describe('CommandRegistry', () => {
	it('accepts one command object at the root and inside a parent, listing it once among the roots', () => {
		const reg = new CommandRegistry();
		const shared = cmd('core.view.details');
		const parent = cmd('core.view.mode', { children: [shared, cmd('core.view.grid')] });
		reg.registerAll([parent, shared], 'views');
		expect(reg.getAll().map((c) => c.id)).toEqual(['core.view.mode', 'core.view.details']);
		expect(reg.getCommandIds()).toEqual(['core.view.mode', 'core.view.details', 'core.view.grid']);
		expect(reg.getProviderId('core.view.grid')).toBe('views');
		expect(reg.size).toBe(2);
	});

	it.each([
		['a different object with a taken id', () => [cmd('a', { children: [cmd('b')] }), cmd('b')], 'Command id collision: "b" is already registered'],
		[
			'a command that contains itself',
			() => {
				const loop = cmd('loop');
				loop.children = [cmd('inner', { children: [loop] })];
				return [loop];
			},
			'Command tree cycle: "loop" contains itself'
		]
	])('refuses the whole list for %s and stores nothing', (_name, build, message) => {
		const reg = new CommandRegistry();
		reg.register(cmd('kept'), 'other');
		expect(() => reg.registerAll(build(), 'p')).toThrow(message);
		expect(reg.getCommandIds()).toEqual(['kept']);
		expect(reg.getProviderIds()).toEqual(['other']);
	});

	it('refuses a list whose descendant id is already registered by another provider', () => {
		const reg = new CommandRegistry();
		reg.register(cmd('x'), 'first');
		expect(() => reg.registerAll([cmd('y'), cmd('p', { children: [cmd('x')] })], 'second')).toThrow(
			'Command id collision: "x" is already registered'
		);
		expect(reg.has('y')).toBe(false);
		expect(reg.getByProvider('second')).toEqual([]);
	});

	it('keeps roots in registration order across providers and answers per provider', () => {
		const reg = new CommandRegistry();
		reg.registerAll([cmd('t1', { category: 'Tabs' }), cmd('t2', { category: 'Tabs' })], 'tabs');
		reg.registerAll([cmd('n1', { category: 'Navigation', children: [cmd('n1.c', { category: 'Hidden' })] })], 'nav');
		reg.register(cmd('t3'), 'tabs');
		expect(reg.getAll().map((c) => c.id)).toEqual(['t1', 't2', 'n1', 't3']);
		expect(reg.getByProvider('tabs').map((c) => c.id)).toEqual(['t1', 't2', 't3']);
		expect(reg.getCategories()).toEqual(['Hidden', 'Navigation', 'Tabs']);
		expect(reg.getByCategory('Tabs').map((c) => c.id)).toEqual(['t1', 't2']);
	});

	it('removes a parent with all its children, even those also listed as roots', () => {
		const reg = new CommandRegistry();
		const child = cmd('child');
		reg.registerAll([cmd('parent', { children: [child] }), child, cmd('other')], 'p');
		expect(reg.unregister('parent')).toBe(true);
		expect(reg.getCommandIds()).toEqual(['other']);
		expect(reg.getAll().map((c) => c.id)).toEqual(['other']);
		expect(reg.unregister('parent')).toBe(false);
	});

	it('removes everything of one provider and leaves the others', () => {
		const reg = new CommandRegistry();
		reg.registerAll([cmd('a', { children: [cmd('a.1')] })], 'one');
		reg.register(cmd('b'), 'two');
		reg.unregisterByProvider('one');
		expect(reg.getCommandIds()).toEqual(['b']);
		expect(reg.getProviderIds()).toEqual(['two']);
		reg.register(cmd('a'), 'one');
		expect(reg.getAll().map((c) => c.id)).toEqual(['b', 'a']);
	});

	it('finds roots by placement area', () => {
		const reg = new CommandRegistry();
		reg.registerAll(
			[
				cmd('tool', { defaultPlacements: [{ area: 'toolbar' }] }),
				cmd('menu', { defaultPlacements: [{ area: 'contextMenu' }], children: [cmd('c', { defaultPlacements: [{ area: 'toolbar' }] })] })
			],
			'p'
		);
		expect(reg.getByPlacementArea('toolbar').map((c) => c.id)).toEqual(['tool']);
		expect(reg.getByPlacementArea('contextMenu').map((c) => c.id)).toEqual(['menu']);
	});
});
