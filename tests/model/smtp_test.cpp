// Mail client tests follow.
