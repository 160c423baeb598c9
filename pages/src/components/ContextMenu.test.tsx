import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ContextMenu, MenuItem } from './ContextMenu';

const nextFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));

describe('context menu', () => {
  it('stays inside the window and closes on a press outside, Escape, or a later scroll', async () => {
    const onClose = vi.fn();
    render(
      <ContextMenu x={5000} y={1} onClose={onClose}>
        <MenuItem>Open folder</MenuItem>
      </ContextMenu>,
    );
    const menu = screen.getByRole('menu');
    expect(menu.style.left).toBe(`${window.innerWidth - 8}px`);
    expect(menu.style.top).toBe('4px');

    fireEvent.mouseDown(screen.getByRole('menuitem', { name: 'Open folder' }));
    fireEvent.scroll(window);
    expect(onClose).not.toHaveBeenCalled();

    await nextFrame();
    fireEvent.scroll(document.body);
    fireEvent.mouseDown(document.body);
    fireEvent.keyDown(window, { key: 'Escape' });
    expect(onClose).toHaveBeenCalledTimes(3);
  });
});
