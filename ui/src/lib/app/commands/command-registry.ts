// Storage and lookup of commands by id, provider and placement; knows nothing of the application state.
import type { Command, CommandPlacementArea, CommandRegistration } from './types';

/** A provider's list with every descendant, parents first; one object may appear twice, one id may not. */
export function flattenCommands(commands: readonly Command[]): Command[] {
	const out: Command[] = [];
	const seen = new Map<string, Command>();
	const visiting = new Set<Command>();
	const visit = (command: Command) => {
		if (visiting.has(command)) throw new Error(`Command tree cycle: "${command.id}" contains itself`);
		const known = seen.get(command.id);
		if (known === command) return;
		if (known) throw new Error(`Command id collision: "${command.id}" is already registered`);
		seen.set(command.id, command);
		out.push(command);
		visiting.add(command);
		for (const child of command.children ?? []) visit(child);
		visiting.delete(command);
	};
	for (const command of commands) visit(command);
	return out;
}

export class CommandRegistry {
	#commands = new Map<string, CommandRegistration>();
	#roots = new Set<string>();
	#byProvider = new Map<string, Set<string>>();

	register(command: Command, providerId: string): void {
		this.registerAll([command], providerId);
	}

	registerAll(commands: readonly Command[], providerId: string): void {
		const flat = flattenCommands(commands);
		for (const command of flat) {
			if (this.#commands.has(command.id)) throw new Error(`Command id collision: "${command.id}" is already registered`);
		}
		const owned = this.#byProvider.get(providerId) ?? new Set<string>();
		this.#byProvider.set(providerId, owned);
		for (const command of flat) {
			this.#commands.set(command.id, { command, providerId });
			owned.add(command.id);
		}
		for (const command of commands) this.#roots.add(command.id);
	}

	unregister(commandId: string): boolean {
		const reg = this.#commands.get(commandId);
		if (!reg) return false;
		for (const command of flattenSafely(reg.command)) {
			const held = this.#commands.get(command.id);
			if (held?.command !== command) continue;
			this.#commands.delete(command.id);
			this.#roots.delete(command.id);
			this.#byProvider.get(held.providerId)?.delete(command.id);
		}
		return true;
	}

	unregisterByProvider(providerId: string): void {
		for (const id of this.#byProvider.get(providerId) ?? []) {
			this.#commands.delete(id);
			this.#roots.delete(id);
		}
		this.#byProvider.delete(providerId);
	}

	get(id: string): Command | undefined {
		return this.#commands.get(id)?.command;
	}

	getRegistration(id: string): CommandRegistration | undefined {
		return this.#commands.get(id);
	}

	has(id: string): boolean {
		return this.#commands.has(id);
	}

	getProviderId(id: string): string | undefined {
		return this.#commands.get(id)?.providerId;
	}

	getAll(): Command[] {
		return [...this.#roots].map((id) => this.#commands.get(id)!.command);
	}

	getAllRegistrations(): CommandRegistration[] {
		return [...this.#roots].map((id) => this.#commands.get(id)!);
	}

	getByProvider(providerId: string): Command[] {
		const owned = this.#byProvider.get(providerId);
		if (!owned) return [];
		return [...this.#roots].filter((id) => owned.has(id)).map((id) => this.#commands.get(id)!.command);
	}

	getCommandIds(): string[] {
		return [...this.#commands.keys()];
	}

	getProviderIds(): string[] {
		return [...this.#byProvider.keys()];
	}

	get size(): number {
		return this.#roots.size;
	}

	getByPlacementArea(area: CommandPlacementArea): Command[] {
		return this.getAll().filter((c) => c.defaultPlacements?.some((p) => p.area === area));
	}

	getByCategory(category: string): Command[] {
		return this.getAll().filter((c) => c.category === category);
	}

	getCategories(): string[] {
		const categories = new Set<string>();
		for (const { command } of this.#commands.values()) if (command.category) categories.add(command.category);
		return [...categories].sort();
	}

	clear(): void {
		this.#commands.clear();
		this.#roots.clear();
		this.#byProvider.clear();
	}
}

/** Descendants of a stored command; the tree was checked for cycles when it was registered. */
function flattenSafely(command: Command): Command[] {
	const out: Command[] = [];
	const seen = new Set<Command>();
	const visit = (c: Command) => {
		if (seen.has(c)) return;
		seen.add(c);
		out.push(c);
		for (const child of c.children ?? []) visit(child);
	};
	visit(command);
	return out;
}

let instance: CommandRegistry | null = null;

/** The window's command registry, created on first use. */
export function getCommandRegistry(): CommandRegistry {
	instance ??= new CommandRegistry();
	return instance;
}

/** Replaces the window's registry with an empty one. */
export function resetCommandRegistry(): CommandRegistry {
	instance = new CommandRegistry();
	return instance;
}
