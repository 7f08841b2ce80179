// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { MenuItem } from 'brenmoor-ui';
import { buildAddModuleMenuItems } from './dock-menus';
import type { LayoutViewRuntime } from './runtime';

describe('the dock menus', () => {
	it('"Add module" prepares the chosen module before it is added, so its first read starts at the click', () => {
		const order: string[] = [];
		const runtime = {
			registry: {
				getModulesForPosition: () => [
					{ type: 'module', id: 'quorex.module.property-browser', name: 'Property Browser', defaultPosition: 'left', prepare: () => order.push('prepare') },
					{ type: 'module', id: 'quorex.module.workspace-list', name: 'Workspaces', defaultPosition: 'left' }
				]
			},
			modules: { addModule: (_position: string, type: string) => order.push(`add ${type}`) }
		} as unknown as LayoutViewRuntime;
		const items = buildAddModuleMenuItems(runtime, 'left') as (MenuItem & { action: () => void })[];
		items[0].action();
		items[1].action();
		expect(order).toEqual(['prepare', 'add property-browser', 'add workspace-list']);
	});
});
