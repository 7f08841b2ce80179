// Judges, runs and presents the window's commands; bridges their default keys to the shortcut manager.
import { SystemIcons, type ToastOptions } from 'brenmoor-ui';
import type { FileEntry } from '$lib/explorer/file-entry';
import type { PaneContext } from '$lib/layout';
import type { ShortcutRegistration } from '../shortcuts/shortcut-manager';
import { holdKeysUntil } from '../shortcuts/held-keys';
import { onDemand } from '$lib/core/on-demand';
import { CommandRegistry, flattenCommands, getCommandRegistry, resetCommandRegistry } from './command-registry';
import {
	allRequiredContextKeysActive,
	contextKeysForPane,
	isCommandAvailable,
	paneHasPropertySchema,
	paneIsWorkspace,
	paneSelectedFiles,
	requiredContextKeys
} from './command-context.helpers';
import type {
	Command,
	CommandContext,
	CommandContextKey,
	CommandPlacementArea,
	CommandPlacement,
	CommandPresentation,
	CommandProvider,
	ToolbarCommandItem,
	ToolbarPlacementConfig
} from './types';

/** The parts of the shortcut manager the bridge uses. */
export interface CommandShortcutTarget {
	register(registration: ShortcutRegistration): void;
	unregister(id: string): void;
	get(id: string): ShortcutRegistration | undefined;
	getShortcutsForAction(id: string): string[];
	getDisplayShortcut(id: string): string | null;
}

/** The session members the path bar and menus read. */
export interface CommandSessionState {
	readonly hiddenToolbarCommands: string[];
	readonly toolbarCommandOrder: string[] | null;
	readonly hiddenContextMenuEntryKeys: string[];
}

export interface CommandManagerHost {
	shortcuts?: CommandShortcutTarget;
	activeExplorerPane?: () => PaneContext | undefined;
	inspectorExplorerPane?: () => PaneContext | undefined;
	toasts?: { add(entry: ToastOptions): unknown; error?(message: string): unknown };
	session?: CommandSessionState;
}

export const DEFAULT_SHORTCUT_SECTION = 'Commands';

export const commandShortcutId = (providerId: string, commandId: string) => `command.${providerId}.${commandId}`;

const INITIAL_KEYS: ReadonlySet<CommandContextKey> = new Set<CommandContextKey>(['always']);

// Running a command (waiting for its code, the checks, the action, its toast or failure) loads with the
// first run, or after the first rows.
const running = onDemand(() => import('./command-running'));

/** Loads the code that runs commands. */
export const loadCommandRunning = (): Promise<unknown> => running.load();

const searchJoin = (parts: (string | undefined)[]) =>
	parts
		.filter((p): p is string => typeof p === 'string' && p !== '')
		.join('\0')
		.toLowerCase();

export class CommandManager {
	readonly registry: CommandRegistry;
	readonly #host: CommandManagerHost;
	#keys = $state.raw<ReadonlySet<CommandContextKey>>(INITIAL_KEYS);
	#cached: CommandContext | null = null;
	#cachedPaneId: string | undefined = undefined;
	#dirty = true;
	#providerNames = new Map<string, string>();
	/** Shortcut registrations this manager added, by provider; removal only touches its own. */
	#providerShortcuts = new Map<string, ShortcutRegistration[]>();
	#searchText = new WeakMap<Command, string>();

	constructor(host: CommandManagerHost = {}, registry: CommandRegistry = new CommandRegistry()) {
		this.#host = host;
		this.registry = registry;
	}

	init(): void {}

	destroy(): void {
		this.registry.clear();
		this.#keys = INITIAL_KEYS;
		this.#cached = null;
		this.#dirty = true;
		this.#providerNames.clear();
		this.#providerShortcuts.clear();
		this.#searchText = new WeakMap();
	}

	// Registration

	registerProvider(provider: CommandProvider): void {
		if (this.#providerNames.has(provider.id))
			throw new Error(`Command provider id collision: "${provider.id}" is already registered`);
		this.#providerNames.set(provider.id, provider.name);
		try {
			const commands = provider.commands;
			this.registry.registerAll(commands, provider.id);
			this.#registerShortcuts(commands, provider.id);
		} catch (err) {
			this.#removeShortcuts(provider.id);
			this.registry.unregisterByProvider(provider.id);
			this.#providerNames.delete(provider.id);
			throw err;
		}
	}

	unregisterProvider(providerId: string): void {
		this.#removeShortcuts(providerId);
		this.registry.unregisterByProvider(providerId);
		this.#providerNames.delete(providerId);
	}

	refreshProviderCommands(providerId: string, commands: Command[]): void {
		this.#removeShortcuts(providerId);
		this.registry.unregisterByProvider(providerId);
		this.registry.registerAll(commands, providerId);
		this.#registerShortcuts(commands, providerId);
	}

	registerCommand(command: Command, providerId: string): void {
		this.registry.register(command, providerId);
		this.#registerShortcuts([command], providerId);
	}

	unregisterCommand(commandId: string): void {
		const providerId = this.registry.getProviderId(commandId);
		const command = this.registry.get(commandId);
		if (providerId !== undefined && command) {
			const ids = new Set(flattenCommands([command]).map((c) => commandShortcutId(providerId, c.id)));
			this.#removeShortcuts(providerId, (id) => ids.has(id));
		}
		this.registry.unregister(commandId);
	}

	// Context

	get contextKeys(): ReadonlySet<CommandContextKey> {
		return this.#keys;
	}

	updateContextKeys(pane: PaneContext | undefined): void {
		this.#keys = contextKeysForPane(pane);
		this.#dirty = true;
	}

	getContext(pane: PaneContext | undefined): CommandContext {
		if (this.#cached && !this.#dirty && this.#cachedPaneId === pane?.id) return this.#cached;
		this.#cached = this.#build(pane);
		this.#cachedPaneId = pane?.id;
		this.#dirty = false;
		return this.#cached;
	}

	getContextFresh(pane: PaneContext | undefined): CommandContext {
		return this.#build(pane);
	}

	getContextForTarget(pane: PaneContext | undefined, targetFile: FileEntry | null, selectedFiles: FileEntry[]): CommandContext {
		return this.#build(pane, selectedFiles, targetFile);
	}

	resolveCommandPane(pane?: PaneContext): PaneContext | undefined {
		return pane ?? this.#host.activeExplorerPane?.() ?? this.#host.inspectorExplorerPane?.();
	}

	// Running

	async execute(commandId: string, pane?: PaneContext): Promise<boolean> {
		const command = this.registry.get(commandId);
		if (!command) return false;
		const resolved = this.resolveCommandPane(pane);
		this.updateContextKeys(resolved);
		return this.#dispatch(command, this.getContext(resolved));
	}

	async executeWithContext(commandId: string, ctx: CommandContext): Promise<boolean> {
		const command = this.registry.get(commandId);
		if (!command) return false;
		this.updateContextKeys(ctx.pane);
		return this.#dispatch(command, ctx);
	}

	isCommandEnabled(commandId: string, pane?: PaneContext): boolean {
		const command = this.registry.get(commandId);
		if (!command) return false;
		const ctx = this.getContext(this.resolveCommandPane(pane));
		return isCommandAvailable(command, ctx) && !isCommandDisabled(command, ctx);
	}

	isAvailable(command: Command, ctx: CommandContext): boolean {
		return isCommandAvailable(command, ctx);
	}

	isDisabled(command: Command, ctx: CommandContext): boolean {
		return isCommandDisabled(command, ctx);
	}

	// Queries

	getCommand(id: string): Command | undefined {
		return this.registry.get(id);
	}

	hasCommand(id: string): boolean {
		return this.registry.has(id);
	}

	getAllCommands(): Command[] {
		return this.registry.getAll();
	}

	getAvailableCommands(pane: PaneContext | undefined): Command[] {
		const ctx = this.getContextFresh(pane);
		return this.registry.getAll().filter((c) => isCommandAvailable(c, ctx));
	}

	getCommandsForPlacement(
		area: CommandPlacementArea,
		pane: PaneContext | undefined
	): { command: Command; placement: CommandPlacement }[] {
		const ctx = this.getContextFresh(pane);
		const out: { command: Command; placement: CommandPlacement }[] = [];
		for (const command of this.registry.getAll()) {
			const placement = command.defaultPlacements?.find((p) => p.area === area);
			if (placement && isCommandAvailable(command, ctx)) out.push({ command, placement });
		}
		return out;
	}

	searchCommands(query: string, pane: PaneContext | undefined): Command[] {
		const q = query.trim().toLowerCase();
		if (q === '') return this.getAvailableCommands(pane);
		const ctx = this.getContextFresh(pane);
		return this.registry.getAll().filter((command) => {
			if (!isCommandAvailable(command, ctx)) return false;
			if (this.#staticSearchText(command).includes(q)) return true;
			const p = this.getPresentation(command, ctx);
			return searchJoin([p.label, p.description, ...(p.searchAliases ?? [])]).includes(q);
		});
	}

	getPresentation(command: Command, ctx: CommandContext): CommandPresentation {
		if (!command.presentation) return {};
		try {
			return command.presentation(ctx) ?? {};
		} catch (err) {
			console.error(`Command presentation failed for "${command.id}"`, err);
			return {};
		}
	}

	getCategories(): string[] {
		return this.registry.getCategories();
	}

	getCommandsByCategory(category: string): Command[] {
		return this.registry.getByCategory(category);
	}

	getProviderName(providerId: string): string | undefined {
		return this.#providerNames.get(providerId);
	}

	// Shortcut views

	getShortcutDisplay(commandId: string): string | null {
		const providerId = this.registry.getProviderId(commandId);
		if (providerId === undefined) return null;
		return this.#host.shortcuts?.getDisplayShortcut(commandShortcutId(providerId, commandId)) ?? null;
	}

	getCommandAccelerator(commandId: string): string | undefined {
		const providerId = this.registry.getProviderId(commandId);
		if (providerId === undefined) return undefined;
		return this.#host.shortcuts?.getShortcutsForAction(commandShortcutId(providerId, commandId))[0];
	}

	// Menus

	get hiddenContextMenuEntryKeys(): string[] {
		return this.#host.session?.hiddenContextMenuEntryKeys ?? [];
	}

	// Path bar

	getToolbarCommands(pane: PaneContext | undefined): ToolbarCommandItem[] {
		const ctx = this.getContext(pane);
		const hidden = new Set(this.#host.session?.hiddenToolbarCommands ?? []);
		const order = this.#host.session?.toolbarCommandOrder;
		if (order && order.length > 0) {
			const items: ToolbarCommandItem[] = [];
			for (const id of order) {
				if (hidden.has(id)) continue;
				const command = this.registry.get(id);
				const placement = command && toolbarPlacementOf(command);
				if (command && placement) items.push(this.#toolbarItem(command, placement, ctx));
			}
			return items;
		}
		return this.#toolbarRoots((c) => !hidden.has(c.id)).map(({ command, placement }) =>
			this.#toolbarItem(command, placement, ctx)
		);
	}

	getCommandAsToolbarItem(commandId: string, pane: PaneContext | undefined): ToolbarCommandItem | undefined {
		const command = this.registry.get(commandId);
		if (!command) return undefined;
		const placement = toolbarPlacementOf(command) ?? { area: 'toolbar', priority: 0 };
		return this.#toolbarItem(command, placement, this.getContext(pane));
	}

	getAvailableToolbarCommands(currentItemIds: readonly string[]): ToolbarCommandItem[] {
		const current = new Set(currentItemIds);
		const ctx = this.getContext(this.#host.activeExplorerPane?.());
		return this.#toolbarRoots((c) => !current.has(c.id)).map(({ command, placement }) =>
			this.#toolbarItem(command, placement, ctx)
		);
	}

	// Internals

	#build(pane: PaneContext | undefined, selected?: FileEntry[], target?: FileEntry | null): CommandContext {
		const selectedFiles = selected ?? (pane ? paneSelectedFiles(pane) : []);
		return {
			pane,
			selectedFiles,
			targetFile: target !== undefined ? target : (selectedFiles[0] ?? null),
			currentPath: pane?.currentPath ?? '',
			isWorkspace: paneIsWorkspace(pane),
			hasPropertySchema: paneHasPropertySchema(pane),
			activeContextKeys: this.#keys
		};
	}

	async #dispatch(command: Command, ctx: CommandContext): Promise<boolean> {
		let code = running.loaded();
		if (!code) {
			try {
				code = await running.load();
			} catch (err) {
				console.error(`Command "${command.id}" could not load`, err);
				this.#host.toasts?.error?.(`${command.label} failed`);
				return false;
			}
		}
		return code.runCommand(command, ctx, this.#host.toasts);
	}

	#registerShortcuts(commands: readonly Command[], providerId: string): void {
		const target = this.#host.shortcuts;
		if (!target) return;
		const added = this.#providerShortcuts.get(providerId) ?? [];
		this.#providerShortcuts.set(providerId, added);
		for (const command of flattenCommands(commands)) {
			if (!command.shortcut?.defaults?.length) continue;
			const registration = this.#shortcutFor(command, providerId);
			target.register(registration);
			if (target.get(registration.id) === registration) added.push(registration);
		}
	}

	#removeShortcuts(providerId: string, only?: (id: string) => boolean): void {
		const target = this.#host.shortcuts;
		const added = this.#providerShortcuts.get(providerId);
		if (!target || !added) return;
		const kept: ShortcutRegistration[] = [];
		for (const reg of added) {
			if (only && !only(reg.id)) kept.push(reg);
			else if (target.get(reg.id) === reg) target.unregister(reg.id);
		}
		if (kept.length > 0) this.#providerShortcuts.set(providerId, kept);
		else this.#providerShortcuts.delete(providerId);
	}

	#shortcutFor(command: Command, providerId: string): ShortcutRegistration {
		const shortcut = command.shortcut!;
		const required = requiredContextKeys(command);
		return {
			id: commandShortcutId(providerId, command.id),
			// Read from the command: a command registered before its code is in gains its description then.
			get label() {
				return command.label;
			},
			get description() {
				return command.description;
			},
			defaults: shortcut.defaults,
			section: command.category ?? DEFAULT_SHORTCUT_SECTION,
			subsection: providerId,
			priority: shortcut.priority ?? 0,
			allowDefault: shortcut.allowDefault,
			when: () => {
				const pane = this.#host.activeExplorerPane?.();
				if (!pane && shortcut.shownFolderOnly) return false;
				if (required.length > 0 && !allRequiredContextKeysActive(required, contextKeysForPane(pane))) return false;
				if (command.when) {
					if (!pane) return false;
					try {
						return Boolean(command.when(this.getContextFresh(pane)));
					} catch (err) {
						console.error(`Command availability failed for "${command.id}"`, err);
						return false;
					}
				}
				return true;
			},
			// A key acts on the shown tab: with no folder tab shown, never on the one behind it.
			handler: (event) => {
				// Until the command's code is in, the key and those after it wait for it and are then
				// pressed again, so the code's own availability decides which command takes them.
				const loading = command.codeLoading?.() ?? (running.loaded() ? null : running.load());
				if (loading) return holdKeysUntil(event, loading);
				void this.executeWithContext(command.id, this.getContextFresh(this.#host.activeExplorerPane?.()));
			}
		};
	}

	#staticSearchText(command: Command): string {
		let text = this.#searchText.get(command);
		if (text === undefined) {
			text = searchJoin([command.label, command.description, command.category, ...(command.searchAliases ?? [])]);
			// A command whose code is not in yet gains its description and aliases with it.
			if (!command.codeLoading?.()) this.#searchText.set(command, text);
		}
		return text;
	}

	#toolbarRoots(keep: (c: Command) => boolean): { command: Command; placement: ToolbarPlacementConfig }[] {
		const out: { command: Command; placement: ToolbarPlacementConfig }[] = [];
		for (const command of this.registry.getAll()) {
			const placement = toolbarPlacementOf(command);
			if (placement && keep(command)) out.push({ command, placement });
		}
		return out.sort((a, b) => (b.placement.priority ?? 0) - (a.placement.priority ?? 0));
	}

	#toolbarItem(command: Command, placement: ToolbarPlacementConfig, ctx: CommandContext): ToolbarCommandItem {
		const presentation = this.getPresentation(command, ctx);
		const runtime: Command = { ...command };
		if (presentation.label !== undefined) runtime.label = presentation.label;
		if (presentation.description !== undefined) runtime.description = presentation.description;
		if (presentation.icon !== undefined) runtime.icon = presentation.icon;
		if (presentation.searchAliases !== undefined) runtime.searchAliases = presentation.searchAliases;
		const placementIcon = typeof placement.icon === 'function' ? safely(command, 'toolbar icon', () => (placement.icon as (c: CommandContext) => string | undefined)(ctx)) : placement.icon;
		const isAvailable = isCommandAvailable(command, ctx);
		return {
			command: runtime,
			placement,
			icon: placementIcon || presentation.icon || command.icon || SystemIcons.help,
			isAvailable,
			isDisabled: !isAvailable || isCommandDisabled(command, ctx),
			isActive: placement.active ? safely(command, 'toolbar state', () => placement.active!(ctx)) === true : false,
			execute: () => this.execute(command.id, ctx.pane)
		};
	}
}

function safely<T>(command: Command, what: string, run: () => T): T | undefined {
	try {
		return run();
	} catch (err) {
		console.error(`Command ${what} failed for "${command.id}"`, err);
		return undefined;
	}
}

export function isCommandDisabled(command: Command, ctx: CommandContext): boolean {
	if (!command.disabled) return false;
	try {
		return Boolean(command.disabled(ctx));
	} catch (err) {
		// a predicate that cannot tell keeps the command from running
		console.error(`Command disabled check failed for "${command.id}"`, err);
		return true;
	}
}

export function toolbarPlacementOf(command: Command): ToolbarPlacementConfig | undefined {
	return command.defaultPlacements?.find((p): p is ToolbarPlacementConfig => p.area === 'toolbar');
}

let instance: CommandManager | null = null;

/** The window's command manager over the window's registry, created on first use. */
export function getCommandManager(): CommandManager {
	instance ??= new CommandManager({}, getCommandRegistry());
	return instance;
}

/** Starts the window's command manager afresh, over a new window registry, connected to `host`. */
export function createWindowCommandManager(host: CommandManagerHost): CommandManager {
	instance = new CommandManager(host, resetCommandRegistry());
	return instance;
}
